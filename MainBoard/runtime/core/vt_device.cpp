/*
 * Keeps a fixed table of device channels, each binding a connection id and flags to one port of a
 * driver table, and routes sends, receives and queries through that driver. A channel with a line
 * callback is read by VT_DEVICE_Task instead of VT_DEVICE_Receive: ReadLine assembles the driver's
 * characters into line_buffer by the channel's end-of-line pair, and DeliverLine hands a complete
 * line to the callback once the send queue is low. line_complete couples the two: while it is set,
 * ReadLine takes nothing more from the driver, and only EmptyLine clears it. A zeroed record is a
 * free channel, so binding, releasing and initialising all reset a record by zeroing it.
 */
#include "vt_device.h"

#include <cstring>

#include "vt_os.h"
#include "vt_win32_section.h"

namespace {

// Holds a line of up to VT_DEVICE_LINE_LENGTH characters plus its terminator. With the limit at
// 119, Append writes characters at indices 0 to 118 and the terminator at index 119, so at least
// 120 bytes are needed.
constexpr std::size_t kLineBufferSize = 122;
constexpr char kBlank = ' ';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

// One end-of-line kind: on receive, a character that ReadLine skips and the character that ends a
// line; on send, the text VT_DEVICE_SendEndOfLine sends. A zero in a receive field is never
// compared against a zero character, because a zero character never gets past the drop and zero
// tests in ReadLine.
struct EolRow {
    std::uint32_t kind;
    char receive_skipped;
    char receive_final;  // 0: every character is a line by itself
    const char* send;
};

// The table is indexed by kind value, so ConnectChannel reads a row as kEolKinds[kind]. GetEOLInfo
// maps a channel's characters back to a kind by searching all rows; the four rows differ in both
// the receive pair and the send text, so at most one row matches each.
constexpr EolRow kEolKinds[] = {
    {.kind = VT_DEVICE_EOL_NONE, .receive_skipped = 0, .receive_final = 0, .send = ""},
    {.kind = VT_DEVICE_EOL_CR, .receive_skipped = 0, .receive_final = kCr, .send = "\r"},
    {.kind = VT_DEVICE_EOL_LF, .receive_skipped = 0, .receive_final = kLf, .send = "\n"},
    {.kind = VT_DEVICE_EOL_CR_LF, .receive_skipped = kCr, .receive_final = kLf, .send = "\r\n"},
};

// Checked at compile time so that the row at index i carries kind i; adding or reordering a row
// without keeping this would break the direct indexing in ConnectChannel.
constexpr bool EolKindsAreInOrder() {
    for (std::uint32_t i = 0; i < std::size(kEolKinds); ++i) {
        if (kEolKinds[i].kind != i) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kEolKinds) == 4 && EolKindsAreInOrder());

// VtDeviceChannel: all zero when free.
struct DeviceChannel {
    // A non-null callback puts the channel in command-line mode: VT_DEVICE_Task reads it, and
    // VT_DEVICE_Receive refuses it.
    VtDeviceLineCallback line_callback;
    // Null means the channel is free; every lookup that needs a bound channel tests this field.
    const VtDeviceDriver* driver;
    std::uint32_t connection_id;
    std::uint8_t port;
    std::uint8_t connection_flags;
    std::uint8_t suspended;
    // Set when line_buffer holds a finished line. It stops ReadLine from taking more characters
    // until EmptyLine clears it after a delivery, a clear or a disconnected port.
    std::uint8_t line_complete;
    char receive_eol[2];  // skipped, final
    // Characters that ReadLine discards anywhere in the input; they are compared before every
    // other test.
    char drop_characters[2];
    std::uint16_t line_length;
    // Zero-terminated send text of at most two characters, copied from the matching kEolKinds row.
    char send_eol[3];
    char line_buffer[kLineBufferSize];
};

// The channel number is the index into this array.
DeviceChannel g_channels[VT_DEVICE_CHANNELS];
VtOsTask g_task{};
// Keeps VT_DEVICE_Initialize from creating the task a second time; only VT_DEVICE_ResetForTest_i
// clears it.
bool g_task_created = false;

bool IsComplete(const VtDeviceDriver& driver);
DeviceChannel* ChannelOf(std::uint8_t channel);
DeviceChannel* BoundChannelOf(std::uint8_t channel);
void Release(DeviceChannel& channel);
void EmptyLine(DeviceChannel& channel);
bool ReadLine(DeviceChannel& channel);
bool DeliverLine(std::uint8_t number, DeviceChannel& channel);

}  // namespace

void VT_DEVICE_Initialize() {
    // Zeroes every record without calling the drivers, so channels bound before a repeated call
    // lose their binding without a clear or unbind command.
    std::memset(g_channels, 0, sizeof g_channels);
    if (!g_task_created) {
        g_task_created = true;
        VT_OS_TaskCreate(&g_task, VT_DEVICE_Task, 0, VT_DEVICE_TASK_PRIORITY, "VT_Device");
    }
}

bool VT_DEVICE_IsValidConnection(std::uint8_t channel) {
    return channel < VT_DEVICE_CHANNELS;
}

std::uint32_t VT_DEVICE_ConnectChannel(std::uint8_t* channel, std::uint32_t connection_id,
                                       std::uint8_t flags, const VtDeviceDriver* driver,
                                       std::uint8_t port, VtDeviceLineCallback line_callback,
                                       std::uint32_t receive_kind, std::uint32_t send_kind) {
    if (driver == nullptr || !IsComplete(*driver)) {
        return VT_DEVICE_ERROR_NOT_CONNECTED;
    }
    // Frees any channel that the new binding would duplicate before searching for a free slot, so
    // reconnecting the same id and flags, or the same driver and port, reuses a slot. These
    // releases stand even when a later step fails.
    for (DeviceChannel& bound : g_channels) {
        if (bound.driver != nullptr &&
            ((bound.connection_id == connection_id && bound.connection_flags == flags) ||
             (bound.driver == driver && bound.port == port))) {
            Release(bound);
        }
    }
    DeviceChannel* free_channel = nullptr;
    std::uint8_t number = 0;
    // The loop increments number once more after the match, so the found index is number - 1. For
    // example, with channel 0 bound and channel 1 free, the match sets free_channel at number 1
    // and the loop leaves with number 2, which gives channel 1.
    for (; number < VT_DEVICE_CHANNELS && free_channel == nullptr; ++number) {
        if (g_channels[number].driver == nullptr) {
            free_channel = &g_channels[number];
        }
    }
    if (free_channel == nullptr) {
        return VT_DEVICE_ERROR_NO_CHANNEL;
    }
    // The driver is asked only after a free slot is known, so a refused binding leaves every
    // record as it was after the releases.
    if (driver->command(port, VT_IDEVDRV_COMMAND_BIND) == 0) {
        return VT_DEVICE_ERROR_NOT_CONNECTED;
    }
    DeviceChannel& bound = *free_channel;
    // Starts from a zeroed record, so an out-of-range receive_kind or send_kind below leaves a
    // zero pair or empty text, which GetEOLInfo reports as VT_DEVICE_EOL_NONE.
    bound = DeviceChannel{};
    bound.port = port;
    bound.connection_id = connection_id;
    bound.connection_flags = flags;
    bound.line_callback = line_callback;
    bound.driver = driver;
    if (receive_kind < std::size(kEolKinds)) {
        bound.receive_eol[0] = kEolKinds[receive_kind].receive_skipped;
        bound.receive_eol[1] = kEolKinds[receive_kind].receive_final;
    }
    if (send_kind < std::size(kEolKinds)) {
        std::strcpy(bound.send_eol, kEolKinds[send_kind].send);
    }
    if (channel != nullptr) {
        *channel = static_cast<std::uint8_t>(number - 1);
    }
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_DisconnectChannel(std::uint8_t channel) {
    DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    // ChannelOf also accepts free channels, so the free case is caught here and Release, which
    // calls the driver, is never reached with a null driver.
    if (bound->driver == nullptr) {
        return VT_DEVICE_ERROR_NOT_CONNECTED;
    }
    Release(*bound);
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_SetDropCharacters(std::uint8_t channel, char first, char second) {
    DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    // Also works on a free channel; the next ConnectChannel zeroes the values again.
    bound->drop_characters[0] = first;
    bound->drop_characters[1] = second;
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_SuspendChannel(std::uint8_t channel) {
    DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    bound->suspended = 1;
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_ResumeChannel(std::uint8_t channel) {
    DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    bound->suspended = 0;
    return VT_DEVICE_OK;
}

std::int32_t VT_DEVICE_GetConnection(std::uint32_t connection_id) {
    // Searches from channel 0 upward, so when several channels hold the same id the lowest number
    // is returned; flags are not compared.
    for (std::uint8_t number = 0; number < VT_DEVICE_CHANNELS; ++number) {
        if (g_channels[number].driver != nullptr &&
            g_channels[number].connection_id == connection_id) {
            return number;
        }
    }
    return -1;
}

std::uint32_t VT_DEVICE_GetChannelInfo(std::uint8_t channel, std::uint32_t* connection_id,
                                       std::uint8_t* flags) {
    const DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    if (connection_id != nullptr) {
        *connection_id = bound->connection_id;
    }
    if (flags != nullptr) {
        *flags = bound->connection_flags;
    }
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_GetDeviceInfo(std::uint8_t channel, const VtDeviceDriver** driver,
                                      std::uint8_t* port) {
    const DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    if (driver != nullptr) {
        *driver = bound->driver;
    }
    if (port != nullptr) {
        *port = bound->port;
    }
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_GetNumOfChannels(std::uint32_t mask) {
    std::uint32_t count = 0;
    for (const DeviceChannel& bound : g_channels) {
        // A mask of 0 counts nothing, and a channel with connection id 0 is never counted.
        if (bound.driver != nullptr && (bound.connection_id & mask) != 0) {
            ++count;
        }
    }
    return count;
}

bool VT_DEVICE_IsPhysicalDriverConnected(std::uint8_t channel) {
    const DeviceChannel* bound = BoundChannelOf(channel);
    return bound != nullptr && bound->driver->get_state(bound->port) == VT_IDEVDRV_STATE_CONNECTED;
}

std::uint32_t VT_DEVICE_GetEOLInfo(std::uint8_t channel, std::uint32_t* receive_kind,
                                   std::uint32_t* send_kind) {
    // The out values are zeroed before the channel check, so a caller sees kind 0 even when
    // VT_DEVICE_ERROR_CHANNEL is returned.
    if (receive_kind != nullptr) {
        *receive_kind = 0;
    }
    if (send_kind != nullptr) {
        *send_kind = 0;
    }
    const DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    // For a free channel, the zeroed pair and empty text match the VT_DEVICE_EOL_NONE row.
    for (const EolRow& row : kEolKinds) {
        if (receive_kind != nullptr && bound->receive_eol[0] == row.receive_skipped &&
            bound->receive_eol[1] == row.receive_final) {
            *receive_kind = row.kind;
        }
        if (send_kind != nullptr && std::strcmp(bound->send_eol, row.send) == 0) {
            *send_kind = row.kind;
        }
    }
    return VT_DEVICE_OK;
}

std::int32_t VT_DEVICE_Receive(std::uint8_t channel, std::uint8_t* buffer, std::uint32_t count) {
    const DeviceChannel* bound = BoundChannelOf(channel);
    if (bound == nullptr || (buffer == nullptr && count > 0) ||
        bound->driver->get_state(bound->port) != VT_IDEVDRV_STATE_CONNECTED) {
        return VT_DEVICE_RECEIVE_NOT_CONNECTED;
    }
    // In command-line mode the library task owns the driver's input, so a direct receive here
    // would take characters away from the line reader.
    if (bound->line_callback != nullptr) {
        return VT_DEVICE_RECEIVE_LINE_MODE;
    }
    // A driver never takes more than count bytes, and count fits the result for any real buffer.
    return static_cast<std::int32_t>(bound->driver->receive_buffer(bound->port, buffer, count));
}

std::int32_t VT_DEVICE_GetFreeSendBufferSpace(std::uint8_t channel) {
    const DeviceChannel* bound = BoundChannelOf(channel);
    return bound != nullptr
               ? static_cast<std::int32_t>(bound->driver->get_free_send_buffer_size(bound->port))
               : -1;
}

std::int32_t VT_DEVICE_GetUsedSendBufferSpace(std::uint8_t channel) {
    const DeviceChannel* bound = BoundChannelOf(channel);
    return bound != nullptr
               ? static_cast<std::int32_t>(bound->driver->get_used_send_buffer_size(bound->port))
               : -1;
}

std::uint32_t VT_DEVICE_Send(std::uint8_t channel, const std::uint8_t* bytes, std::uint32_t count) {
    // The range and argument check comes before the binding check, so a bad channel gives
    // VT_DEVICE_ERROR_CHANNEL rather than VT_DEVICE_ERROR_NOT_CONNECTED.
    if (!VT_DEVICE_IsValidConnection(channel) || (bytes == nullptr && count > 0)) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    const DeviceChannel* bound = BoundChannelOf(channel);
    if (bound == nullptr || bound->driver->get_state(bound->port) != VT_IDEVDRV_STATE_CONNECTED) {
        return VT_DEVICE_ERROR_NOT_CONNECTED;
    }
    std::uint64_t free_space = 0;
    std::uint64_t used_space = 0;
    {
        // Both sizes are read inside one critical section so that they describe the same moment of
        // the driver's queue; their sum below is computed in 64 bits.
        vantor::GlobalCriticalSection lock;
        free_space = bound->driver->get_free_send_buffer_size(bound->port);
        used_space = bound->driver->get_used_send_buffer_size(bound->port);
    }
    // Tested before the free-space check so the caller can tell a send that can never fit from one
    // that must wait. For example, with 10 bytes free and 20 used, 40 bytes give
    // VT_DEVICE_ERROR_TOO_LARGE and 25 bytes give VT_DEVICE_ERROR_NO_SPACE.
    if (free_space + used_space < count) {
        return VT_DEVICE_ERROR_TOO_LARGE;
    }
    if (free_space < count) {
        return VT_DEVICE_ERROR_NO_SPACE;
    }
    // The driver's return value is not examined; VT_DEVICE_OK rests only on the space check above.
    bound->driver->send_buffer(bound->port, bytes, count);
    return VT_DEVICE_OK;
}

std::uint32_t VT_DEVICE_SendChar(std::uint8_t channel, char character) {
    const auto byte = static_cast<std::uint8_t>(character);
    return VT_DEVICE_Send(channel, &byte, 1);
}

std::uint32_t VT_DEVICE_SendString(std::uint8_t channel, const char* text) {
    if (text == nullptr) {
        return VT_DEVICE_ERROR_CHANNEL;
    }
    return VT_DEVICE_Send(channel, reinterpret_cast<const std::uint8_t*>(text),
                          static_cast<std::uint32_t>(std::strlen(text)));
}

std::uint32_t VT_DEVICE_SendEndOfLine(std::uint8_t channel) {
    const DeviceChannel* bound = ChannelOf(channel);
    // A bad channel sends the empty text, and VT_DEVICE_Send then returns VT_DEVICE_ERROR_CHANNEL.
    // A free channel has a zeroed, empty send_eol and gets VT_DEVICE_ERROR_NOT_CONNECTED.
    return VT_DEVICE_SendString(channel, bound != nullptr ? bound->send_eol : "");
}

std::uint16_t VT_DEVICE_ClearCmdInputBuffer(std::uint8_t channel) {
    DeviceChannel* bound = ChannelOf(channel);
    if (bound == nullptr) {
        return 0;
    }
    // The length is read before EmptyLine zeroes it; a complete line that has not yet been
    // delivered is discarded as well.
    const std::uint16_t length = bound->line_length;
    EmptyLine(*bound);
    return length;
}

void VT_DEVICE_Task(std::uint32_t) {
    bool active = false;
    for (std::uint8_t number = 0; number < VT_DEVICE_CHANNELS; ++number) {
        DeviceChannel& channel = g_channels[number];
        // Free channels and channels in plain mode are skipped; plain-mode input is left for
        // VT_DEVICE_Receive.
        if (channel.driver == nullptr || channel.line_callback == nullptr) {
            continue;
        }
        if (channel.driver->get_state(channel.port) == VT_IDEVDRV_STATE_CONNECTED) {
            // ReadLine is written first so that short-circuit evaluation never skips reading a
            // channel once active is already true.
            active = ReadLine(channel) || active;
        } else {
            // A disconnected port loses any partial or complete line, so DeliverLine below finds
            // nothing to deliver from before the disconnect.
            EmptyLine(channel);
        }
        active = DeliverLine(number, channel) || active;
    }
    // The task waits a tick only when every channel was idle, so steady input, or a line held back
    // for send space, keeps it running pass after pass.
    if (!active) {
        VT_OS_TaskDelay(&g_task, 1);
    }
}

void VT_DEVICE_ResetForTest_i() {
    std::memset(g_channels, 0, sizeof g_channels);
    g_task = VtOsTask{};
    g_task_created = false;
}

namespace {

// The channels call every operation of their driver; a table with a gap is never bound.
bool IsComplete(const VtDeviceDriver& driver) {
    return driver.get_free_send_buffer_size != nullptr &&
           driver.get_used_send_buffer_size != nullptr && driver.send_char != nullptr &&
           driver.send_string != nullptr && driver.send_buffer != nullptr &&
           driver.get_rx_data_available != nullptr && driver.receive_char != nullptr &&
           driver.receive_buffer != nullptr && driver.get_state != nullptr &&
           driver.command != nullptr && driver.get_info != nullptr;
}

DeviceChannel* ChannelOf(std::uint8_t channel) {
    // Checks only the range; the returned record may be free.
    return VT_DEVICE_IsValidConnection(channel) ? &g_channels[channel] : nullptr;
}

DeviceChannel* BoundChannelOf(std::uint8_t channel) {
    DeviceChannel* bound = ChannelOf(channel);
    // Adds the binding check for calls that go on to use the driver.
    return bound != nullptr && bound->driver != nullptr ? bound : nullptr;
}

void Release(DeviceChannel& channel) {
    // The driver is called while the record still points to it; zeroing comes last because it
    // clears that pointer.
    channel.driver->command(channel.port, VT_IDEVDRV_COMMAND_CLEAR);
    channel.driver->command(channel.port, VT_IDEVDRV_COMMAND_UNBIND);
    channel = DeviceChannel{};
}

void EmptyLine(DeviceChannel& channel) {
    channel.line_length = 0;
    channel.line_buffer[0] = '\0';
    channel.line_complete = 0;
}

void RemoveTrailingBlanks(DeviceChannel& channel) {
    // Trailing blanks are cut when the line completes. Leading blanks were already dropped by
    // ReadLine, so a line of only blanks is delivered as an empty string.
    while (channel.line_length > 0 && channel.line_buffer[channel.line_length - 1] == kBlank) {
        --channel.line_length;
    }
    channel.line_buffer[channel.line_length] = '\0';
}

void Append(DeviceChannel& channel, char character) {
    // Callers keep line_length below VT_DEVICE_LINE_LENGTH before this call, or call EmptyLine
    // first, so the write stays inside line_buffer.
    channel.line_buffer[channel.line_length++] = character;
    channel.line_buffer[channel.line_length] = '\0';
}

// Reads the received characters into the line until it is complete, a zero character arrives or
// nothing waits. True when a character was stored or the line completed.
bool ReadLine(DeviceChannel& channel) {
    bool active = false;
    // Stops as soon as a line is complete, leaving any further characters in the driver until that
    // line has been delivered.
    while (channel.line_complete == 0 && channel.driver->get_rx_data_available(channel.port) > 0) {
        const char character = static_cast<char>(channel.driver->receive_char(channel.port));
        // A blank at the start of a line, and either drop character anywhere, is discarded before
        // any other test.
        if ((character == kBlank && channel.line_length == 0) ||
            character == channel.drop_characters[0] || character == channel.drop_characters[1]) {
            continue;
        }
        if (character == '\0') {
            break;
        }
        // This is the skipped character of the CR LF kind. For the other kinds the field is 0, and
        // no character reaches this test as 0 because a zero character never gets past the two
        // tests above.
        if (character == channel.receive_eol[0]) {
            continue;
        }
        // This is the VT_DEVICE_EOL_NONE kind: each accepted character at once becomes a complete
        // one-character line. For example, input "ab" delivers "a", while "b" waits in the driver
        // until that delivery.
        if (channel.receive_eol[1] == '\0') {
            EmptyLine(channel);
            Append(channel, character);
            channel.line_complete = 1;
            return true;
        }
        if (character == channel.receive_eol[1]) {
            RemoveTrailingBlanks(channel);
            channel.line_complete = 1;
            return true;
        }
        // With 119 characters stored, the next one does not fit and the line restarts empty. The
        // rest of the over-long input, up to its end-of-line, then arrives as a new, shorter line.
        if (channel.line_length >= VT_DEVICE_LINE_LENGTH) {
            EmptyLine(channel);  // an over-long line is dropped with this character
            continue;
        }
        Append(channel, character);
        // Only stored characters count as activity, so a stream of nothing but drop characters
        // still lets the task wait a tick.
        active = true;
    }
    return active;
}

// Delivers a complete line of a channel that is not suspended once the driver's send queue has
// room for the answer. True when such a line was delivered or waits.
bool DeliverLine(std::uint8_t number, DeviceChannel& channel) {
    if (channel.line_complete == 0 || channel.suspended != 0) {
        return false;
    }
    // While the driver's send queue holds more than VT_DEVICE_DELIVERY_SEND_LEVEL bytes, the line
    // is kept and true is still returned, so the task keeps polling instead of waiting.
    if (channel.driver->get_used_send_buffer_size(channel.port) <= VT_DEVICE_DELIVERY_SEND_LEVEL) {
        // The callback receives the buffer itself, and EmptyLine runs only after the callback
        // returns, so the text is valid only during the call.
        channel.line_callback(number, channel.line_buffer);
        EmptyLine(channel);
    }
    return true;
}

}  // namespace
