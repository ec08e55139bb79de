#pragma once
// The rows a dataset has read, packed as bytes: a row costs about the size of its
// values written out (a tag byte per value, texts in one byte a character when they
// allow it) instead of a heap object per value. A long result read whole (to count its
// rows) then takes about the memory of its text. Rows are decoded one at a time into
// a record the dataset keeps.
#include "platform/db/value.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace varen::db {

class RecordBuffer {
public:
    int size() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    void clear();

    void append(const std::vector<Value>& row);
    void insert(int at, const std::vector<Value>& row);
    // The row's old bytes stay unused until clear(): edits are rare next to reads.
    void replace(int at, const std::vector<Value>& row);
    void erase(int at);

    // Decodes row at into row (resized to the row's number of values). Texts reuse the
    // storage of the values they replace when nobody else holds it.
    void read(int at, std::vector<Value>& row) const;
    // One value of a row, without decoding the others.
    Value value(int at, int column) const;

    // Bytes held for the rows (blocks and index), for tests and measurements.
    std::size_t bytesHeld() const;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0, used = 0;
    };
    struct Place {
        std::uint32_t block, offset;
    };
    Place store(const std::vector<Value>& row);
    const char* at(int row) const;

    std::vector<Block> blocks_;
    std::vector<Place> rows_;
    std::vector<char> scratch_;
};

}  // namespace varen::db
