// A YAML document read once into a light tree of its own: null, scalar, sequence or map (keys in
// source order, duplicates kept), each node with the line it came from. The page files are read
// into it, and template expansion builds new trees from it, sharing what it does not change.
//
// Why not YAML::Node: yaml-cpp merges the node memory of two documents whenever a node of one is
// put into the other, which made the expansion of the pages quadratic. This tree is immutable and
// shares subtrees by reference count, so building and reading it is linear.
//
// Lookups and conversions read like YAML::Node's (operator[] by key or index, Scalar(), iteration
// with .first/.second on maps), with one difference: a lookup on a node that is not a map (or not
// a sequence, by index) gives an undefined node where yaml-cpp would throw. Scalars convert with
// yaml-cpp's own conversions, so numbers and booleans read exactly as they did.
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace uidb {

class SourceNode {
  public:
    enum class Kind { Undefined, Null, Scalar, Sequence, Map };

    // An undefined node: a key or index that is not there.
    SourceNode() = default;

    // A copy of a parsed document, lines as it marks them (1-based; 0 where it has no mark).
    static SourceNode FromYaml(const YAML::Node& node);
    // New nodes made by the compiler itself; their line is the one given (0: none).
    static SourceNode MakeScalar(std::string text, int line = 0);
    static SourceNode MakeSequence(std::vector<SourceNode> items, int line = 0);
    static SourceNode MakeMap(std::vector<std::pair<SourceNode, SourceNode>> entries, int line = 0);
    // A deep copy whose every node reads as line 1 (what yaml-cpp's Clone gives).
    SourceNode Clone() const;

    Kind Type() const { return data_ ? data_->kind : Kind::Undefined; }
    bool IsDefined() const { return data_ != nullptr; }
    bool IsNull() const { return Type() == Kind::Null; }
    bool IsScalar() const { return Type() == Kind::Scalar; }
    bool IsSequence() const { return Type() == Kind::Sequence; }
    bool IsMap() const { return Type() == Kind::Map; }
    explicit operator bool() const { return IsDefined(); }

    int Line() const { return data_ ? data_->line : 0; }
    // The text of a scalar; empty for any other node.
    const std::string& Scalar() const;
    // Items of a sequence, entries of a map; 0 otherwise.
    std::size_t size() const;

    // The value of the first entry whose key is the scalar `key`; undefined when there is none
    // or this is not a map.
    SourceNode operator[](const std::string& key) const;
    SourceNode operator[](const char* key) const { return (*this)[std::string(key)]; }
    // An item of a sequence; undefined past its end or when this is not a sequence.
    SourceNode operator[](std::size_t index) const;

    // The scalar converted as yaml-cpp converts it; false when this is not a scalar or the text
    // does not convert.
    template <typename T>
    bool Decode(T& value) const {
        if (!IsScalar()) {
            return false;
        }
        if constexpr (std::is_same_v<T, std::string>) {
            value = data_->scalar;
            return true;
        } else {
            return YAML::convert<T>::decode(YAML::Node(data_->scalar), value);
        }
    }

    // The entries of a map (empty otherwise).
    const std::vector<std::pair<SourceNode, SourceNode>>& Entries() const;

    // Iteration as with YAML::Node: over a sequence each value is the item; over a map each value
    // has .first and .second (and is itself undefined).
    struct Value;
    class Iterator;
    Iterator begin() const;
    Iterator end() const;

  private:
    struct Data {
        Kind kind = Kind::Null;
        int line = 0;
        std::string scalar;
        std::vector<SourceNode> items;
        std::vector<std::pair<SourceNode, SourceNode>> entries;
    };
    explicit SourceNode(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

struct SourceNode::Value : SourceNode {
    SourceNode first;
    SourceNode second;
};

class SourceNode::Iterator {
  public:
    Iterator(const SourceNode* node, std::size_t index) : node_(node), index_(index) {}
    Value operator*() const;
    Iterator& operator++() {
        ++index_;
        return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

  private:
    const SourceNode* node_;
    std::size_t index_;
};

}  // namespace uidb
