// The light source tree: conversion from yaml-cpp's nodes, construction and lookups.
#include "uidb_tree.h"

namespace uidb {

namespace {

// Scalar() returns a reference, so nodes that are not scalars need an empty string that outlives
// the call.
const std::string kEmpty;
// Entries() returns a reference, so nodes that are not maps need this shared empty list for the
// same reason.
const std::vector<std::pair<SourceNode, SourceNode>> kNoEntries;

}  // namespace

SourceNode SourceNode::FromYaml(const YAML::Node& node) {
    if (!node.IsDefined()) {
        return SourceNode();
    }
    auto data = std::make_shared<Data>();
    data->line = node.Mark().line + 1;
    switch (node.Type()) {
        case YAML::NodeType::Scalar:
            data->kind = Kind::Scalar;
            data->scalar = node.Scalar();
            break;
        case YAML::NodeType::Sequence:
            data->kind = Kind::Sequence;
            data->items.reserve(node.size());
            for (const YAML::Node& item : node) {
                data->items.push_back(FromYaml(item));
            }
            break;
        case YAML::NodeType::Map:
            data->kind = Kind::Map;
            data->entries.reserve(node.size());
            // Each key/value pair is appended in iteration order rather than inserted into a
            // lookup, which is what keeps source order and duplicate keys.
            for (const auto& entry : node) {
                data->entries.emplace_back(FromYaml(entry.first), FromYaml(entry.second));
            }
            break;
        // Null nodes and any other node type both become Kind::Null.
        default:
            data->kind = Kind::Null;
            break;
    }
    // The data is held as const behind a shared pointer, so copies of the returned node share it
    // rather than duplicating it.
    return SourceNode(std::move(data));
}

SourceNode SourceNode::MakeScalar(std::string text, int line) {
    auto data = std::make_shared<Data>();
    data->kind = Kind::Scalar;
    data->line = line;
    data->scalar = std::move(text);
    return SourceNode(std::move(data));
}

SourceNode SourceNode::MakeSequence(std::vector<SourceNode> items, int line) {
    auto data = std::make_shared<Data>();
    data->kind = Kind::Sequence;
    data->line = line;
    data->items = std::move(items);
    return SourceNode(std::move(data));
}

SourceNode SourceNode::MakeMap(std::vector<std::pair<SourceNode, SourceNode>> entries, int line) {
    auto data = std::make_shared<Data>();
    data->kind = Kind::Map;
    data->line = line;
    data->entries = std::move(entries);
    return SourceNode(std::move(data));
}

// Every node is rebuilt with fresh Data, so the copy shares no subtree with this one.
SourceNode SourceNode::Clone() const {
    if (!data_) {
        return SourceNode();
    }
    auto data = std::make_shared<Data>();
    data->kind = data_->kind;
    data->line = 1;
    data->scalar = data_->scalar;
    data->items.reserve(data_->items.size());
    for (const SourceNode& item : data_->items) {
        data->items.push_back(item.Clone());
    }
    data->entries.reserve(data_->entries.size());
    for (const auto& [key, value] : data_->entries) {
        data->entries.emplace_back(key.Clone(), value.Clone());
    }
    return SourceNode(std::move(data));
}

const std::string& SourceNode::Scalar() const {
    return IsScalar() ? data_->scalar : kEmpty;
}

std::size_t SourceNode::size() const {
    if (IsSequence()) {
        return data_->items.size();
    }
    return IsMap() ? data_->entries.size() : 0;
}

// This is a linear scan where the first matching entry wins, so a later duplicate key is never
// returned; keys that are not scalars are skipped.
SourceNode SourceNode::operator[](const std::string& key) const {
    if (IsMap()) {
        for (const auto& [k, value] : data_->entries) {
            if (k.IsScalar() && k.data_->scalar == key) {
                return value;
            }
        }
    }
    return SourceNode();
}

SourceNode SourceNode::operator[](std::size_t index) const {
    return IsSequence() && index < data_->items.size() ? data_->items[index] : SourceNode();
}

const std::vector<std::pair<SourceNode, SourceNode>>& SourceNode::Entries() const {
    return IsMap() ? data_->entries : kNoEntries;
}

SourceNode::Iterator SourceNode::begin() const {
    return Iterator(this, 0);
}

SourceNode::Iterator SourceNode::end() const {
    // A scalar, null or undefined node has size 0, so begin equals end and a loop over it runs
    // zero times.
    return Iterator(this, size());
}

// For a sequence the item fills the Value's base part and leaves first and second undefined; for a
// map it is the reverse.
SourceNode::Value SourceNode::Iterator::operator*() const {
    Value value;
    if (node_->IsSequence()) {
        static_cast<SourceNode&>(value) = node_->data_->items[index_];
    } else {
        // The index is not checked here; staying between begin() and end() keeps it below the
        // entry count.
        const auto& entry = node_->data_->entries[index_];
        value.first = entry.first;
        value.second = entry.second;
    }
    return value;
}

}  // namespace uidb
