// The crate is a table of sections (TOKENS, FIELDS, FIELDSETS, PATHS, SPECS) whose integer arrays
// are delta-coded and LZ4-compressed, and values that live inline or at offsets in the file. Every
// count is checked against the bytes it claims and charged to the budget before anything is
// allocated, and the path tree is rebuilt and walked with explicit stacks, never by recursion.
#include "thumbnails/USDCReader.h"

#include "thumbnails/USDMesh.h"

#include <QFloat16>

#include <lz4.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace pondlark::USDCReader {
namespace {

// Anything that stops the read; readMeshes turns it into nullopt.
struct Unreadable {};

// Being noreturn, it lets a caller use a value right after its check without a return path. The
// exception unwinds through the CrateLayer constructor or its methods up to readMeshes, releasing
// the vectors on the way.
[[noreturn]] void fail()
{
    throw Unreadable{};
}

// Running totals for one read of a layer. Nothing is ever given back, so temporary buffers count
// as much as the results, and the byte limit bounds the sum of all charges rather than the peak.
// It keeps a reference to the budget, which must outlive it.
class Allowance {
public:
    explicit Allowance(const ThreeMFReader::Budget &budget) : budget_(budget) {}

    // Before allocating count elements of size bytes.
    void take(std::uint64_t count, std::uint64_t size)
    {
        // A negative limit counts as zero, which leaves room for empty charges only.
        const std::uint64_t limit = std::uint64_t(std::max<std::int64_t>(budget_.maximumModelBytes, 0));
        // Dividing the remainder avoids a product or sum that could wrap. With a limit of 100, 40
        // used and elements of 8 bytes, 60 / 8 allows 7 elements; an eighth fails. Since used_
        // grows only by what fits, it never passes the limit and the subtraction cannot go below
        // zero.
        if (size != 0 && count > (limit - used_) / size)
            fail();
        used_ += count * size;
    }
    void takeVertices(std::uint64_t count)
    {
        // The total runs over all meshes of the layer, not over one. Comparing with what is left
        // keeps a huge count from wrapping the sum.
        if (count > budget_.maximumVertices - vertices_)
            fail();
        vertices_ += count;
    }
    void takeTriangles(std::uint64_t count)
    {
        if (count > budget_.maximumTriangles - triangles_)
            fail();
        triangles_ += count;
    }

private:
    const ThreeMFReader::Budget &budget_;
    std::uint64_t used_ = 0;
    std::uint64_t vertices_ = 0;
    std::uint64_t triangles_ = 0;
};

// Little-endian reads inside [begin, end) of the file.
class Cursor {
public:
    Cursor(std::string_view file, std::uint64_t begin, std::uint64_t end) : file_(file), at_(begin), end_(end)
    {
        // Establishes at_ <= end_ <= file_.size(), which remaining() and take() rely on.
        if (begin > end || end > file.size())
            fail();
    }

    std::uint64_t remaining() const { return end_ - at_; }

    // Returns a view into the underlying buffer, not a copy, so the result is valid only as long
    // as that buffer is.
    std::string_view take(std::uint64_t size)
    {
        if (size > remaining())
            fail();
        const std::string_view bytes = file_.substr(std::size_t(at_), std::size_t(size));
        at_ += size;
        return bytes;
    }

    template <typename Value> Value read()
    {
        static_assert(std::is_trivially_copyable_v<Value>);
        Value value;
        // Values can start at any byte, so they are copied out rather than read through a cast
        // pointer, which would need alignment.
        std::memcpy(&value, take(sizeof(Value)).data(), sizeof(Value));
        return value;
    }

private:
    std::string_view file_;
    std::uint64_t at_;
    std::uint64_t end_;
};

// The format's LZ4 framing: a chunk count byte, then either one block (count 0) or that many
// blocks each led by its 32-bit size. Returns the bytes produced, at most capacity.
std::vector<char> decompress(std::string_view compressed, std::uint64_t capacity, Allowance &allowance)
{
    // The LZ4 call takes its sizes as int, and an empty input would lack even the chunk count
    // byte.
    if (compressed.empty() || capacity > std::uint64_t(std::numeric_limits<int>::max()))
        fail();
    if (capacity == 0)
        return {};
    allowance.take(capacity, 1);
    std::vector<char> output(static_cast<std::size_t>(capacity));
    // Read as unsigned, so that a count of 200 does not turn into -56 where char is signed.
    const unsigned chunks = static_cast<unsigned char>(compressed[0]);
    compressed.remove_prefix(1);
    std::size_t produced = 0;
    auto decode = [&](std::string_view block) {
        if (block.size() > std::size_t(std::numeric_limits<int>::max()))
            fail();
        // LZ4 gets only the room still free and returns a negative number when the block is
        // malformed or does not fit, so produced never exceeds the size of output.
        const int count = LZ4_decompress_safe(block.data(), output.data() + produced, int(block.size()),
                                              int(output.size() - produced));
        if (count < 0)
            fail();
        produced += std::size_t(count);
    };
    if (chunks == 0) {
        decode(compressed);
    } else {
        for (unsigned chunk = 0; chunk < chunks; ++chunk) {
            std::int32_t size = 0;
            if (compressed.size() < sizeof(size))
                fail();
            std::memcpy(&size, compressed.data(), sizeof(size));
            compressed.remove_prefix(sizeof(size));
            // The sign is tested before the conversion, which would turn a negative size into a
            // huge one.
            if (size < 0 || std::size_t(size) > compressed.size())
                fail();
            decode(compressed.substr(0, std::size_t(size)));
            compressed.remove_prefix(std::size_t(size));
        }
    }
    // The capacity is only an upper bound here; callers that know the exact size compare it with
    // the result themselves.
    output.resize(produced);
    return output;
}

// The integer coding under the LZ4: a common delta, two bits per value saying whether its delta is
// the common one or a signed integer of the next widths, those integers, and then a running sum.
// Int is std::uint32_t or std::uint64_t; arithmetic wraps as the writer's does.
template <typename Int>
std::vector<Int> readCompressedIntegers(Cursor &cursor, std::uint64_t count, Allowance &allowance)
{
    using Signed = std::make_signed_t<Int>;
    using Small = std::conditional_t<sizeof(Int) == 4, std::int8_t, std::int16_t>;
    using Medium = std::conditional_t<sizeof(Int) == 4, std::int16_t, std::int32_t>;
    // The byte size in front is read first and the block taken whole, so the cursor ends up behind
    // this array even when count is 0 and nothing is decoded.
    const std::string_view compressed = cursor.take(cursor.read<std::uint64_t>());
    if (count == 0)
        return {};
    // Each value takes at least a quarter of a byte in the compressed form's output.
    if (count > std::uint64_t(std::numeric_limits<int>::max()))
        fail();
    // Rounded up to whole bytes: 5 values need 10 bits, so 2 bytes. With 32-bit integers the
    // capacity is then 4 + 2 + 5 * 4 = 26 bytes, the case where each delta is stored at full
    // width. The limit on count keeps these sums from overflowing.
    const std::uint64_t codeBytes = (count * 2 + 7) / 8;
    const std::uint64_t encodedCapacity = sizeof(Int) + codeBytes + count * sizeof(Int);
    allowance.take(count, sizeof(Int));
    const std::vector<char> encoded = decompress(compressed, encodedCapacity, allowance);
    Cursor reader(std::string_view(encoded.data(), encoded.size()), 0, encoded.size());
    const Int common = Int(reader.read<Signed>());
    // Fails if the decompressed data has too few code bytes, so a false count is caught before the
    // values are allocated.
    const std::string_view codes = reader.take(codeBytes);
    std::vector<Int> values(static_cast<std::size_t>(count));
    Int previous = 0;
    for (std::size_t index = 0; index < values.size(); ++index) {
        // Four codes share a byte, lowest bits first: index 6 is in byte 1, shifted right by 4.
        const unsigned code = (static_cast<unsigned char>(codes[index / 4]) >> (2 * (index % 4))) & 3;
        Int delta = common;
        if (code == 1)
            delta = Int(Signed(reader.read<Small>()));
        else if (code == 2)
            delta = Int(Signed(reader.read<Medium>()));
        else if (code == 3)
            delta = Int(reader.read<Signed>());
        // Narrow deltas were sign-extended through Signed, so a decrease works by wrapping: 5 plus
        // a delta of -2 is 5 + 0xFFFFFFFE, which is 3 in 32 bits. Example of the sum: with a
        // common delta of 1 and codes 0, 0, 1 where the stored byte is 5, the values are 1, 2 and
        // 7.
        previous += delta;
        values[index] = previous;
    }
    return values;
}

std::vector<std::uint32_t> readCompressedUInt32s(Cursor &cursor, std::uint64_t count, Allowance &allowance)
{
    return readCompressedIntegers<std::uint32_t>(cursor, count, allowance);
}

// The value types the meshes use, as the crate numbers them.
enum ValueType : unsigned {
    intType = 3,
    int64Type = 5,
    tokenType = 11,
    vec3dType = 23,
    vec3fType = 24,
    vec3hType = 25,
    tokenVectorType = 41,
};

enum SpecType : std::uint32_t { attributeSpec = 1, primSpec = 6 };

// A value packed in 64 bits: the three flags on top, the type in bits 48 to 55, and 48 bits of
// payload, which is the value itself when inlined and otherwise a file offset. For example
// 0x400B000000000007 is inlined, of type 11 (a token), with payload 7, so it names tokens_[7].
struct ValueRep {
    std::uint64_t bits = 0;

    bool isArray() const { return bits >> 63; }
    bool isInlined() const { return (bits >> 62) & 1; }
    bool isCompressed() const { return (bits >> 61) & 1; }
    unsigned type() const { return unsigned(bits >> 48) & 0xff; }
    std::uint64_t payload() const { return bits & ((std::uint64_t(1) << 48) - 1); }
};

struct Field {
    std::uint32_t token = 0;
    ValueRep value;
};

// The fields this reader looks at, as one path's field set holds them.
enum WantedField : std::size_t { typeNameField, primChildrenField, defaultField, wantedFieldCount };
// Indexed by WantedField, so the names must stay in the order of that enum.
constexpr std::string_view wantedFieldNames[wantedFieldCount] = {"typeName", "primChildren", "default"};
using WantedFields = std::array<std::optional<ValueRep>, wantedFieldCount>;

// One decoded path: its parent and last element; children are linked in the order decoded.
struct PathNode {
    // Stands for no parent, no child, no sibling and no field set alike. readPaths refuses a path
    // count that would let a real index reach it.
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t parent = none;
    std::uint32_t token = 0;
    bool property = false;
    bool decoded = false;
    std::uint32_t firstChild = none;
    std::uint32_t lastChild = none;
    std::uint32_t nextSibling = none;
    std::uint32_t fieldSet = none;
    std::uint32_t specType = 0;
};

// The constructor decodes and checks all the tables or throws, so the later methods can index them
// without testing again. The object refers to the file bytes and the allowance without owning
// them; both must outlive it.
class CrateLayer {
public:
    CrateLayer(std::string_view file, Allowance &allowance) : file_(file), allowance_(allowance)
    {
        // The size test also makes the fixed offsets read below, bytes 8, 9 and 16 to 23, valid.
        if (file.size() < 88 || !file.starts_with(magic))
            fail();
        const auto major = static_cast<unsigned char>(file[8]);
        minor_ = static_cast<unsigned char>(file[9]);
        // Sections are compressed from 0.4.0 on; older layers are long out of use.
        if (major != 0 || minor_ < 4)
            fail();
        // The order matters: strings, fields and paths check their token indices against tokens_,
        // field sets look up fields_, and specs refer to both paths_ and fieldSets_.
        readTableOfContents(Cursor(file, 16, 24).read<std::uint64_t>());
        readTokens();
        readStrings();
        readFields();
        readFieldSets();
        readPaths();
        readSpecs();
    }

    std::vector<SceneGeometry> meshes();

private:
    struct Section {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };

    void readTableOfContents(std::uint64_t offset)
    {
        Cursor cursor(file_, offset, file_.size());
        const auto count = cursor.read<std::uint64_t>();
        // An entry takes 32 bytes: a 16-byte name, then start and size of 8 bytes each.
        if (count > cursor.remaining() / 32)
            fail();
        for (std::uint64_t index = 0; index < count; ++index) {
            const std::string_view name = cursor.take(16);
            const auto start = cursor.read<std::uint64_t>();
            const auto size = cursor.read<std::uint64_t>();
            // Comparing size with the bytes after start avoids adding the two before they are
            // known to fit.
            if (start > file_.size() || size > file_.size() - start)
                fail();
            // The name ends at its first NUL, or fills all 16 bytes if it has none, in which case
            // find gives npos and min picks the size. emplace keeps the first section of a given
            // name.
            sections_.emplace(std::string(name.substr(0, std::min(name.find('\0'), name.size()))),
                              Section{start, start + size});
        }
    }

    // The cursor stops at the section's own end, so a read cannot run on into the bytes after it.
    // A section that is asked for but absent fails the whole read.
    Cursor section(const char *name) const
    {
        const auto found = sections_.find(name);
        if (found == sections_.end())
            fail();
        return Cursor(file_, found->second.start, found->second.end);
    }

    void readTokens()
    {
        Cursor cursor = section("TOKENS");
        const auto count = cursor.read<std::uint64_t>();
        const auto size = cursor.read<std::uint64_t>();
        const std::string_view compressed = cursor.take(cursor.read<std::uint64_t>());
        // Every token ends in a NUL, so there are no more tokens than bytes.
        if (count > size)
            fail();
        tokenText_ = decompress(compressed, size, allowance_);
        if (tokenText_.size() != size)
            fail();
        allowance_.take(count, sizeof(std::string_view));
        tokens_.reserve(std::size_t(count));
        std::size_t start = 0;
        // Cuts the text at its NULs: "Mesh\0points\0" gives a view of 4 characters at 0 and one of
        // 6 at 5. The views point into tokenText_, which must not change from here on.
        for (std::size_t at = 0; at < tokenText_.size() && tokens_.size() < count; ++at) {
            if (tokenText_[at] != '\0')
                continue;
            tokens_.emplace_back(tokenText_.data() + start, at - start);
            start = at + 1;
        }
        if (tokens_.size() != count)
            fail();
    }

    // Strings are kept as token indices; only their range is checked, since meshes use none.
    void readStrings()
    {
        Cursor cursor = section("STRINGS");
        const auto count = cursor.read<std::uint64_t>();
        if (count > cursor.remaining() / 4)
            fail();
        for (std::uint64_t index = 0; index < count; ++index)
            checkToken(cursor.read<std::uint32_t>());
    }

    void readFields()
    {
        Cursor cursor = section("FIELDS");
        const auto count = cursor.read<std::uint64_t>();
        const std::vector<std::uint32_t> names = readCompressedUInt32s(cursor, count, allowance_);
        const std::string_view compressed = cursor.take(cursor.read<std::uint64_t>());
        // Keeps count * 8 within what decompress accepts.
        if (count > std::uint64_t(std::numeric_limits<int>::max()) / 8)
            fail();
        const std::vector<char> reps = decompress(compressed, count * 8, allowance_);
        if (reps.size() != count * 8)
            fail();
        allowance_.take(count, sizeof(Field));
        fields_.resize(std::size_t(count));
        for (std::size_t index = 0; index < fields_.size(); ++index) {
            fields_[index].token = checkToken(names[index]);
            // The bits are stored unexamined; whoever uses a value checks its type and flags
            // first.
            std::memcpy(&fields_[index].value.bits, reps.data() + index * 8, 8);
        }
    }

    void readFieldSets()
    {
        Cursor cursor = section("FIELDSETS");
        fieldSets_ = readCompressedUInt32s(cursor, cursor.read<std::uint64_t>(), allowance_);
        // Paths' field sets may start anywhere in a run and share runs, so each start's wanted
        // fields are found once, from the end backwards, the first of a name in a run winning.
        allowance_.take(fieldSets_.size(), sizeof(WantedFields));
        wanted_.resize(fieldSets_.size());
        WantedFields following;
        // With field sets 4, 9, end, 2, end, the entry at 0 covers fields 4 and 9, the one at 1
        // only field 9, and the one at 3 only field 2. Going backwards, an earlier field
        // overwrites a later one of the same name, which is how the first wins.
        for (std::size_t at = fieldSets_.size(); at-- > 0;) {
            const std::uint32_t index = fieldSets_[at];
            // Tested before the range check, because the marker is no field index.
            if (index == fieldSetEnd) {
                following = {};
                continue;
            }
            if (index >= fields_.size())
                fail();
            const Field &field = fields_[index];
            for (std::size_t wanted = 0; wanted < wantedFieldCount; ++wanted)
                if (tokens_[field.token] == wantedFieldNames[wanted])
                    following[wanted] = field.value;
            wanted_[at] = following;
        }
    }

    void readPaths()
    {
        Cursor cursor = section("PATHS");
        const auto count = cursor.read<std::uint64_t>();
        // Keeps PathNode::none free to mean no path.
        if (count >= PathNode::none)
            fail();
        allowance_.take(count, sizeof(PathNode));
        paths_.resize(std::size_t(count));
        const auto encoded = cursor.read<std::uint64_t>();
        const std::vector<std::uint32_t> pathIndices = readCompressedUInt32s(cursor, encoded, allowance_);
        const std::vector<std::uint32_t> elements = readCompressedUInt32s(cursor, encoded, allowance_);
        const std::vector<std::uint32_t> jumps = readCompressedUInt32s(cursor, encoded, allowance_);
        if (encoded == 0)
            fail();

        // Each entry is a path, its element appended to its parent's path; its jump says whether
        // the next entry is its first child (-1), a sibling follows it directly (0), both with the
        // sibling that many entries on (> 0), or neither (-2).
        struct Pending {
            std::uint64_t entry;
            std::uint32_t parent;
        };
        // A sibling jump can lead to an entry that the walk also reaches step by step, for example
        // a jump of 1, where child and sibling coincide. Refusing a second visit keeps the paths a
        // tree.
        std::vector<char> visited(static_cast<std::size_t>(encoded), 0);
        std::vector<Pending> pending{{0, PathNode::none}};
        while (!pending.empty()) {
            auto [entry, parent] = pending.back();
            pending.pop_back();
            for (;;) {
                if (entry >= encoded || visited[std::size_t(entry)])
                    fail();
                visited[std::size_t(entry)] = 1;
                const std::uint32_t index = pathIndices[std::size_t(entry)];
                // Two entries for one path would link the same node twice.
                if (index >= paths_.size() || paths_[index].decoded)
                    fail();
                PathNode &node = paths_[index];
                node.decoded = true;
                // An entry without a parent is the root. A sibling of the root would have no
                // parent either and fails here as a second root.
                if (parent == PathNode::none) {
                    if (root_ != PathNode::none)
                        fail();
                    root_ = index;
                } else {
                    const auto element = std::int32_t(elements[std::size_t(entry)]);
                    // The sign marks properties: element -12 is a property named by token 12,
                    // element 12 a prim named by the same token. Negating in unsigned arithmetic
                    // avoids overflow for the lowest 32-bit value.
                    node.property = element < 0;
                    node.token =
                        checkToken(element < 0 ? 0u - std::uint32_t(element) : std::uint32_t(element));
                    node.parent = parent;
                    PathNode &parentNode = paths_[parent];
                    // lastChild lets a child be appended without walking the list, and the list
                    // keeps decoding order.
                    if (parentNode.lastChild == PathNode::none)
                        parentNode.firstChild = index;
                    else
                        paths_[parentNode.lastChild].nextSibling = index;
                    parentNode.lastChild = index;
                }
                const auto jump = std::int32_t(jumps[std::size_t(entry)]);
                const bool hasChild = jump > 0 || jump == -1;
                const bool hasSibling = jump >= 0;
                // The sibling is saved with the current parent before parent moves down to this
                // node. With jumps -1, 2, -2, -2, entry 1 is a child of entry 0 and saves entry 3;
                // entry 2 is a child of entry 1 and ends the run; entry 3 is then taken from the
                // stack as another child of entry 0.
                if (hasChild && hasSibling)
                    pending.push_back({entry + std::uint64_t(jump), parent});
                if (hasChild)
                    parent = index;
                else if (!hasSibling)
                    break;
                ++entry;
            }
        }
    }

    void readSpecs()
    {
        Cursor cursor = section("SPECS");
        const auto count = cursor.read<std::uint64_t>();
        const std::vector<std::uint32_t> pathIndices = readCompressedUInt32s(cursor, count, allowance_);
        const std::vector<std::uint32_t> fieldSets = readCompressedUInt32s(cursor, count, allowance_);
        const std::vector<std::uint32_t> types = readCompressedUInt32s(cursor, count, allowance_);
        for (std::size_t index = 0; index < pathIndices.size(); ++index) {
            // These checks let field() index wanted_ directly. A path that no spec mentions keeps
            // no field set and type 0, so it counts as neither a prim nor an attribute.
            if (pathIndices[index] >= paths_.size() || !paths_[pathIndices[index]].decoded ||
                fieldSets[index] >= fieldSets_.size())
                fail();
            paths_[pathIndices[index]].fieldSet = fieldSets[index];
            paths_[pathIndices[index]].specType = types[index];
        }
    }

    // Hands the index back so that a check can wrap a read; an index that passed can be used on
    // tokens_ directly.
    std::uint32_t checkToken(std::uint32_t token) const
    {
        if (token >= tokens_.size())
            fail();
        return token;
    }

    // The value of the field in the path's field set, if it has one.
    std::optional<ValueRep> field(const PathNode &node, WantedField which) const
    {
        if (node.fieldSet == PathNode::none)
            return std::nullopt;
        return wanted_[node.fieldSet][which];
    }

    // An array's element count at its offset, 32-bit before 0.7.0; an empty array has no offset.
    std::optional<Cursor> arrayAt(const ValueRep &value, std::uint64_t &count) const
    {
        count = 0;
        if (!value.isArray() || value.isInlined())
            fail();
        if (value.payload() == 0)
            return std::nullopt;
        // Bounded by the file and not by a section, since the payload is an offset from the start
        // of the file.
        Cursor cursor(file_, value.payload(), file_.size());
        count = minor_ < 7 ? cursor.read<std::uint32_t>() : cursor.read<std::uint64_t>();
        return cursor;
    }

    std::vector<std::int64_t> readIntegerArray(const ValueRep &value)
    {
        if (value.type() != intType && value.type() != int64Type)
            fail();
        std::uint64_t count = 0;
        auto cursor = arrayAt(value, count);
        if (!cursor)
            return {};
        const bool wide = value.type() == int64Type;
        // Plain elements must be present in the file before memory is reserved for them. For
        // compressed ones readCompressedIntegers checks the count against the decompressed data.
        if (!value.isCompressed() && count > cursor->remaining() / (wide ? 8 : 4))
            fail();
        allowance_.take(count, sizeof(std::int64_t));
        std::vector<std::int64_t> integers;
        if (value.isCompressed()) {
            if (wide) {
                for (const std::uint64_t integer :
                     readCompressedIntegers<std::uint64_t>(*cursor, count, allowance_))
                    integers.push_back(std::int64_t(integer));
            } else {
                // The cast to a signed type restores negative numbers: 0xFFFFFFFF becomes -1, not
                // 4294967295.
                for (const std::uint32_t integer : readCompressedUInt32s(*cursor, count, allowance_))
                    integers.push_back(std::int32_t(integer));
            }
            return integers;
        }
        integers.reserve(std::size_t(count));
        for (std::uint64_t index = 0; index < count; ++index)
            integers.push_back(wide ? cursor->read<std::int64_t>() : cursor->read<std::int32_t>());
        return integers;
    }

    std::vector<QVector3D> readPointArray(const ValueRep &value)
    {
        const unsigned type = value.type();
        if ((type != vec3fType && type != vec3dType && type != vec3hType) || value.isCompressed())
            fail();
        std::uint64_t count = 0;
        auto cursor = arrayAt(value, count);
        if (!cursor)
            return {};
        // Three coordinates of 8, 4 or 2 bytes. All three forms end up as floats, so doubles lose
        // precision.
        const std::uint64_t size = type == vec3dType ? 24 : type == vec3fType ? 12 : 6;
        if (count > cursor->remaining() / size)
            fail();
        allowance_.takeVertices(count);
        allowance_.take(count, sizeof(QVector3D));
        std::vector<QVector3D> points;
        points.reserve(std::size_t(count));
        for (std::uint64_t index = 0; index < count; ++index) {
            float xyz[3];
            for (float &coordinate : xyz) {
                if (type == vec3dType)
                    coordinate = float(cursor->read<double>());
                else if (type == vec3fType)
                    coordinate = cursor->read<float>();
                else
                    coordinate = float(cursor->read<qfloat16>());
            }
            points.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
        return points;
    }

    bool isMesh(const PathNode &node) const
    {
        // A type name stored in another form just means no mesh, not an unreadable file. The
        // payload has not been through checkToken, so its range is tested here before it is used
        // as an index.
        const auto typeName = field(node, typeNameField);
        return typeName && typeName->type() == tokenType && typeName->isInlined() && !typeName->isArray() &&
               typeName->payload() < tokens_.size() && tokens_[std::size_t(typeName->payload())] == "Mesh";
    }

    // The prim children in the order the parent's primChildren field lists them, any it leaves
    // out after those.
    std::vector<std::uint32_t> primChildren(const PathNode &node)
    {
        std::vector<std::uint32_t> children;
        for (std::uint32_t child = node.firstChild; child != PathNode::none;
             child = paths_[child].nextSibling)
            if (!paths_[child].property)
                children.push_back(child);
        const auto listed = field(node, primChildrenField);
        // With fewer than two children there is nothing to sort, so the list is not even read.
        if (!listed || listed->type() != tokenVectorType || listed->isArray() || listed->isInlined() ||
            children.size() < 2)
            return children;
        Cursor cursor(file_, listed->payload(), file_.size());
        const auto count = cursor.read<std::uint64_t>();
        if (count > cursor.remaining() / 4)
            fail();
        // (token, place) sorted, so that a token listed twice ranks by its first place.
        allowance_.take(count, sizeof(std::pair<std::uint32_t, std::uint64_t>));
        std::vector<std::pair<std::uint32_t, std::uint64_t>> rank;
        rank.reserve(std::size_t(count));
        for (std::uint64_t index = 0; index < count; ++index)
            rank.emplace_back(checkToken(cursor.read<std::uint32_t>()), index);
        std::sort(rank.begin(), rank.end());
        // If the field lists tokens 7, 3, 7, rank is (3, 1), (7, 0), (7, 2): searching from (7, 0)
        // gives token 7 place 0, and token 3 gets place 1. A child that is not listed gets count,
        // here 3, which puts it behind the listed ones.
        auto rankOf = [&](std::uint32_t child) {
            const std::uint32_t token = paths_[child].token;
            const auto found = std::lower_bound(rank.begin(), rank.end(), std::pair{token, std::uint64_t(0)});
            return found == rank.end() || found->first != token ? count : found->second;
        };
        // Stable, because unlisted children share one rank and must keep their decoded order.
        std::stable_sort(children.begin(), children.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return rankOf(a) < rankOf(b); });
        return children;
    }

    // Gathers the three arrays from the prim's attribute children and triangulates them. An
    // attribute without a default value is skipped and leaves its array empty. The result holds a
    // value whenever this returns, since a failed triangulation throws; meshes() relies on that
    // when it dereferences it.
    std::optional<SceneGeometry> geometry(const PathNode &node)
    {
        USDMesh mesh;
        mesh.name = QString::fromUtf8(tokens_[node.token].data(), qsizetype(tokens_[node.token].size()));
        for (std::uint32_t child = node.firstChild; child != PathNode::none;
             child = paths_[child].nextSibling) {
            const PathNode &property = paths_[child];
            if (!property.property || property.specType != attributeSpec)
                continue;
            const std::string_view name = tokens_[property.token];
            if (name != "points" && name != "faceVertexCounts" && name != "faceVertexIndices")
                continue;
            const auto value = field(property, defaultField);
            if (!value)
                continue;
            if (name == "points")
                mesh.points = readPointArray(*value);
            else
                (name == "faceVertexCounts" ? mesh.faceVertexCounts : mesh.faceVertexIndices) =
                    readIntegerArray(*value);
        }
        auto geometry = mesh.triangulated();
        if (!geometry)
            fail();
        allowance_.takeTriangles(geometry->triangleCount());
        return geometry;
    }

    static constexpr std::uint32_t fieldSetEnd = std::numeric_limits<std::uint32_t>::max();

    std::string_view file_;
    Allowance &allowance_;
    unsigned minor_ = 0;
    std::unordered_map<std::string, Section> sections_;
    // Owns the characters that the views in tokens_ refer to.
    std::vector<char> tokenText_;
    std::vector<std::string_view> tokens_;
    std::vector<Field> fields_;
    std::vector<std::uint32_t> fieldSets_;
    // Parallel to fieldSets_: the entry at a position holds the wanted fields of the run from
    // there to its end marker.
    std::vector<WantedFields> wanted_;
    std::vector<PathNode> paths_;
    std::uint32_t root_ = PathNode::none;
};

std::vector<SceneGeometry> CrateLayer::meshes()
{
    if (root_ == PathNode::none)
        fail();
    // Each open prim with the children still to visit; a mesh is taken once its children are, as
    // the text reader takes it at its closing brace.
    struct Open {
        std::uint32_t path;
        std::vector<std::uint32_t> children;
        std::size_t next = 0;
    };
    std::vector<SceneGeometry> geometries;
    std::vector<Open> open;
    open.push_back({root_, primChildren(paths_[root_])});
    while (!open.empty()) {
        Open &top = open.back();
        if (top.next < top.children.size()) {
            // next is advanced and the child copied before the push below, which may move the
            // stack and leave top dangling; continue then fetches it again.
            const std::uint32_t child = top.children[top.next++];
            open.push_back({child, primChildren(paths_[child])});
            continue;
        }
        const PathNode &node = paths_[top.path];
        // The root is only the starting point and is never taken as a mesh itself.
        if (top.path != root_ && node.specType == primSpec && isMesh(node)) {
            auto mesh = geometry(node);
            if (!mesh->triangleIndices.empty())
                geometries.push_back(std::move(*mesh));
        }
        open.pop_back();
    }
    return geometries;
}

} // namespace

std::optional<std::vector<SceneGeometry>> readMeshes(const QByteArray &crate,
                                                     const ThreeMFReader::Budget &budget)
{
    // The tables are decoded in the constructor, so it has to be inside the try as well. One
    // unreadable part discards the meshes already built. The allowance is declared first because
    // the layer refers to it until it is destroyed.
    try {
        Allowance allowance(budget);
        CrateLayer layer(std::string_view(crate.constData(), std::size_t(crate.size())), allowance);
        return layer.meshes();
    } catch (const Unreadable &) {
        return std::nullopt;
    }
}

} // namespace pondlark::USDCReader
