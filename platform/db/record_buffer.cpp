/*
 * Keeps the fetched rows packed as bytes so that many rows cost little memory. A stored row is a
 * varint count of values, then each value as a one-byte tag followed by its payload. Rows are
 * written end to end into large blocks, and rows_ holds one (block, offset) place per row in row
 * order. insert, replace and erase change only rows_. read decodes a whole row, while value
 * decodes a single column by skipping the ones before it.
 */
#include "platform/db/record_buffer.h"

#include <algorithm>
#include <cstring>

namespace varen::db {
namespace {

// A block holds many rows; a row larger than this gets a block of its own.
constexpr std::size_t kBlockSize = std::size_t(1) << 20;

enum Tag : unsigned char {
    kNull,
    kInteger,
    kFloat,
    kLatin1,
    kUtf16,
    kDateTime,
    kBytes,
};

// Seven bits per byte, lowest first, with the high bit set while more bytes follow: 300 is written
// as 0xAC 0x02.
void putVarint(std::vector<char>& out, std::uint64_t n)
{
    while (n >= 0x80) {
        out.push_back(char((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.push_back(char(n));
}

std::uint64_t getVarint(const char*& p)
{
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
    }
}

template <class T>
void putRaw(std::vector<char>& out, const T& v)
{
    const char* b = reinterpret_cast<const char*>(&v);
    out.insert(out.end(), b, b + sizeof v);
}

template <class T>
T getRaw(const char*& p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

bool fitsLatin1(const QString& s)
{
    const auto* c = s.utf16();
    const qsizetype n = s.size();
    // OR-ing every code unit gives a value below 0x100 only when each unit is below it, so a
    // single pass decides whether the text fits one byte per character.
    unsigned all = 0;
    for (qsizetype i = 0; i < n; ++i)
        all |= c[i];
    return all < 0x100;
}

void encode(std::vector<char>& out, const Value& v)
{
    switch (v.kind()) {
        case Value::Kind::Null:
            out.push_back(char(kNull));
            break;
        case Value::Kind::Integer: {
            out.push_back(char(kInteger));
            const std::int64_t n = *v.integer();
            // Zigzag mapping sends 0, -1, 1, -2 to 0, 1, 2, 3, so small negative numbers take as
            // few bytes as small positive ones.
            putVarint(out, (std::uint64_t(n) << 1) ^ std::uint64_t(n >> 63));  // small magnitudes, few bytes
            break;
        }
        case Value::Kind::Float:
            out.push_back(char(kFloat));
            putRaw(out, *v.floating());
            break;
        case Value::Kind::DateTime:
            out.push_back(char(kDateTime));
            // Only the day count is stored, as the raw bytes of a double in the machine's byte
            // order.
            putRaw(out, v.dateTime()->days);
            break;
        case Value::Kind::Text: {
            const QString& s = *v.text();
            const auto n = std::uint64_t(s.size());
            if (fitsLatin1(s)) {
                out.push_back(char(kLatin1));
                putVarint(out, n);
                const std::size_t start = out.size();
                out.resize(start + n);
                const auto* c = s.utf16();
                for (std::uint64_t i = 0; i < n; ++i)
                    out[start + i] = char(c[i]);
            } else {
                // Text with any code unit above 0xFF is stored as raw UTF-16, two bytes per unit.
                out.push_back(char(kUtf16));
                putVarint(out, n);
                const char* b = reinterpret_cast<const char*>(s.utf16());
                out.insert(out.end(), b, b + n * 2);
            }
            break;
        }
        case Value::Kind::Bytes: {
            const QByteArray& b = *v.bytes();
            out.push_back(char(kBytes));
            putVarint(out, std::uint64_t(b.size()));
            out.insert(out.end(), b.constData(), b.constData() + b.size());
            break;
        }
    }
}

// Decodes one value at p into v and moves p past it.
void decode(const char*& p, Value& v)
{
    const auto tag = static_cast<unsigned char>(*p++);
    switch (tag) {
        case kNull:
            v = Value();
            break;
        case kInteger: {
            const std::uint64_t z = getVarint(p);
            // Undoes the zigzag: ~(z & 1) + 1 is all ones for an odd z and zero for an even one,
            // so z = 3 gives 1 XOR all ones, which is -2.
            v = Value(std::int64_t((z >> 1) ^ (~(z & 1) + 1)));
            break;
        }
        case kFloat:
            v = Value(getRaw<double>(p));
            break;
        case kDateTime:
            v = Value(DateTime{getRaw<double>(p)});
            break;
        case kLatin1: {
            const auto n = qsizetype(getVarint(p));
            v.setLatin1(p, n);
            p += n;
            break;
        }
        case kUtf16: {
            const auto n = qsizetype(getVarint(p));
            QString s(n, Qt::Uninitialized);
            std::memcpy(s.data(), p, std::size_t(n) * 2);
            p += n * 2;
            v = Value(std::move(s));
            break;
        }
        case kBytes: {
            const auto n = qsizetype(getVarint(p));
            v = Value(QByteArray(p, n));
            p += n;
            break;
        }
        // An unknown tag gives null and consumes no payload; skip does the same.
        default:
            v = Value();
            break;
    }
}

// Moves p past one value.
void skip(const char*& p)
{
    const auto tag = static_cast<unsigned char>(*p++);
    switch (tag) {
        case kInteger:
            getVarint(p);
            break;
        case kFloat:
        case kDateTime:
            p += sizeof(double);
            break;
        case kLatin1:
        case kBytes:
            p += getVarint(p);
            break;
        case kUtf16:
            p += getVarint(p) * 2;
            break;
        default:
            break;
    }
}

}  // namespace

void RecordBuffer::clear()
{
    blocks_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    scratch_.clear();
    scratch_.shrink_to_fit();
}

RecordBuffer::Place RecordBuffer::store(const std::vector<Value>& row)
{
    scratch_.clear();
    putVarint(scratch_, row.size());
    for (const Value& v : row)
        encode(scratch_, v);
    const std::size_t n = scratch_.size();
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < n) {
        Block b;
        b.size = std::max(kBlockSize, n);
        b.data.reset(new char[b.size]);  // not zeroed: only the used part is touched
        blocks_.push_back(std::move(b));
    }
    Block& b = blocks_.back();
    std::memcpy(b.data.get() + b.used, scratch_.data(), n);
    const Place place{std::uint32_t(blocks_.size() - 1), std::uint32_t(b.used)};
    b.used += n;
    return place;
}

const char* RecordBuffer::at(int row) const
{
    const Place& p = rows_[std::size_t(row)];
    return blocks_[p.block].data.get() + p.offset;
}

void RecordBuffer::append(const std::vector<Value>& row)
{
    rows_.push_back(store(row));
}

void RecordBuffer::insert(int at, const std::vector<Value>& row)
{
    const Place p = store(row);
    // The bytes still go to the end of the last block; only the place is inserted, so later rows
    // shift by one in rows_ but not in memory.
    rows_.insert(rows_.begin() + at, p);
}

void RecordBuffer::replace(int at, const std::vector<Value>& row)
{
    rows_[std::size_t(at)] = store(row);
}

void RecordBuffer::erase(int at)
{
    // The bytes of an erased or replaced row stay in their block; blocks are released only by
    // clear().
    rows_.erase(rows_.begin() + at);
}

void RecordBuffer::read(int at, std::vector<Value>& row) const
{
    const char* p = this->at(at);
    const auto n = std::size_t(getVarint(p));
    row.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        decode(p, row[i]);
}

Value RecordBuffer::value(int at, int column) const
{
    const char* p = this->at(at);
    const auto n = int(getVarint(p));
    // A column beyond the row's own stored count gives null instead of reading past the row.
    if (column < 0 || column >= n)
        return Value();
    for (int i = 0; i < column; ++i)
        skip(p);
    Value v;
    decode(p, v);
    return v;
}

std::size_t RecordBuffer::bytesHeld() const
{
    // Counts whole blocks, their unused tails included, plus the capacity of the place table.
    std::size_t total = rows_.capacity() * sizeof(Place);
    for (const Block& b : blocks_)
        total += b.size;
    return total;
}

}  // namespace varen::db
