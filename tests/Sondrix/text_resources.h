// Host texts for the sensor board under test: the test program defines and exports
// Corvane_FindTextResource (cmake: corvane_export_text_resources) over texts the tests set here.
#pragma once

#include <cstdint>
#include <string>

namespace sondrix_test {

// Serves text as resource id until replaced or cleared. Any thread.
void SetTextResource(std::uint16_t id, std::string text);
// Forgets every text.
void ClearTextResources();

}  // namespace sondrix_test
