// The 3MF model part through the streaming XML reader, then an iterative flattening of the build
// with a depth limit, expansion budgets and checked indices.
#include "thumbnails/ThreeMFReader.h"

#include "thumbnails/CLocaleFloat.h"
#include "thumbnails/MinimalZIPArchive.h"

#include <QMatrix4x4>
#include <QXmlStreamReader>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace pondlark {
namespace {

struct Mesh {
    std::vector<QVector3D> vertices;
    std::vector<ThreeMFModel::Triangle> triangles;
};

// A reference by ID, looked up only when the build is flattened, so the object it names may come
// later in the document.
struct Component {
    std::int64_t objectID = 0;
    QMatrix4x4 transform;
};

// An object may hold a mesh, components or both; flattening emits its own mesh first and then its
// components.
struct ObjectDefinition {
    Mesh mesh;
    std::vector<Component> components;
};

// Attribute text as ASCII; false for other characters, which no number form accepts.
struct AsciiText {
    // Short values stay in the buffer and longer ones go to the heap string. text points into one
    // of the two, so a copied struct would still refer to the source's storage.
    char buffer[64];
    std::string heap;
    const char *text = nullptr;
    std::size_t length = 0;

    std::string_view view() const { return {text, length}; }
};

bool toAscii(QStringView value, AsciiText &out)
{
    char *target = out.buffer;
    // A value of 63 characters still uses the buffer and one of 64 goes to the heap. No terminator
    // is written, so readers must go by length.
    if (std::size_t(value.size()) >= sizeof out.buffer) {
        out.heap.resize(std::size_t(value.size()));
        target = out.heap.data();
    }
    for (qsizetype index = 0; index < value.size(); ++index) {
        const char16_t unit = value[index].unicode();
        if (unit == 0 || unit > 0x7F)
            return false;
        target[index] = char(unit);
    }
    out.text = target;
    out.length = std::size_t(value.size());
    return true;
}

std::optional<float> parseFloat(QStringView value)
{
    AsciiText ascii;
    if (!toAscii(value, ascii))
        return std::nullopt;
    return parseCLocaleFloat(ascii.view());
}

// An optional "+" (or "-" where Number is signed), then decimal digits, in Number's range.
template <typename Number> std::optional<Number> parseDecimal(QStringView value)
{
    AsciiText ascii;
    if (value.isEmpty() || !toAscii(value, ascii))
        return std::nullopt;
    const char *begin = ascii.text;
    const char *end = ascii.text + ascii.length;
    // std::from_chars does not accept a plus sign, so it is skipped here. The next test keeps a
    // second sign from slipping in after it: "+5" gives 5, while "+", "++5" and "+-5" all fail.
    if (*begin == '+')
        ++begin;
    if (begin == end || *begin == '+' ||
        (*begin == '-' && (begin != ascii.text || !std::is_signed_v<Number>)))
        return std::nullopt;
    Number result = 0;
    const auto [stop, error] = std::from_chars(begin, end, result);
    // Requiring stop to reach the end rejects trailing text such as "12a". Overflow sets error, so
    // 4294967296 fails as a vertex index.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> parseInteger(QStringView value)
{
    return parseDecimal<std::int64_t>(value);
}

std::optional<std::uint32_t> parseVertexIndex(QStringView value)
{
    return parseDecimal<std::uint32_t>(value);
}

// Drops the namespace prefix: "p:object" becomes "object", and a name without a colon comes back
// whole.
QStringView reducedName(QStringView name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

// The first match wins, whatever its prefix or case. The result is a view into the attribute list,
// so the list must outlive it.
std::optional<QStringView> attribute(const QXmlStreamAttributes &attributes, QStringView wanted)
{
    for (const QXmlStreamAttribute &candidate : attributes) {
        if (reducedName(candidate.qualifiedName()).compare(wanted, Qt::CaseInsensitive) == 0)
            return candidate.value();
    }
    return std::nullopt;
}

// Absent: identity. Otherwise exactly twelve readable numbers, by columns, 3MF's row-vector form.
std::optional<QMatrix4x4> parseTransform(const QXmlStreamAttributes &attributes)
{
    const std::optional<QStringView> value = attribute(attributes, u"transform");
    if (!value)
        return QMatrix4x4();
    float m[12];
    int count = 0;
    qsizetype index = 0;
    while (index < value->size()) {
        while (index < value->size() && (*value)[index].isSpace())
            ++index;
        const qsizetype start = index;
        while (index < value->size() && !(*value)[index].isSpace())
            ++index;
        if (index == start)
            break;
        const std::optional<float> number = parseFloat(value->mid(start, index - start));
        // An unreadable word is skipped and not counted, so it neither fills one of the twelve
        // places nor fails the transform by itself.
        if (!number)
            continue;
        if (count == 12)
            return std::nullopt;
        m[count++] = *number;
    }
    if (count != 12)
        return std::nullopt;
    // The file lists the matrix for row vectors and QMatrix4x4 works on column vectors, so the
    // values go in transposed, with the last three as the translation. "1 0 0 0 1 0 0 0 1 5 6 7"
    // moves the origin to (5, 6, 7).
    return QMatrix4x4(m[0], m[3], m[6], m[9], m[1], m[4], m[7], m[10], m[2], m[5], m[8], m[11], 0, 0, 0, 1);
}

// Only the affine part: QMatrix4x4::map also computes w, and 0 × inf there would turn an infinite
// coordinate into NaN.
QVector3D transformPoint(const QMatrix4x4 &m, const QVector3D &p)
{
    return {m(0, 0) * p.x() + m(0, 1) * p.y() + m(0, 2) * p.z() + m(0, 3),
            m(1, 0) * p.x() + m(1, 1) * p.y() + m(1, 2) * p.z() + m(1, 3),
            m(2, 0) * p.x() + m(2, 1) * p.y() + m(2, 2) * p.z() + m(2, 3)};
}

// Works in two phases: the parse collects objects by ID and the list of build items, then
// buildModel resolves the references. They cannot be merged, since an item or component may name
// an object that has not been read yet. One instance serves one document.
class ThreeMFXMLReader {
public:
    static ThreeMFModel parseModel(const QByteArray &data, const ThreeMFReader::Budget &budget)
    {
        ThreeMFXMLReader reader(budget);
        QXmlStreamReader parser(data);
        parser.setNamespaceProcessing(true);
        while (!parser.atEnd()) {
            const QXmlStreamReader::TokenType token = parser.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (!reader.didStartElement(parser))
                    throw ThreeMFReaderError::invalidXML();
            } else if (token == QXmlStreamReader::EndElement) {
                reader.didEndElement(parser);
            }
        }
        // A parse error also ends the loop above, so without this check a document cut off halfway
        // would be built from the part that was read.
        if (parser.hasError())
            throw ThreeMFReaderError::invalidXML();
        return reader.buildModel();
    }

private:
    explicit ThreeMFXMLReader(const ThreeMFReader::Budget &budget) : budget_(budget) {}

    struct BuildItem {
        std::int64_t objectID = 0;
        QMatrix4x4 transform;
    };

    static QStringView elementName(const QXmlStreamReader &parser)
    {
        const QStringView name = parser.name();
        return reducedName(name.isEmpty() ? parser.qualifiedName() : name);
    }

    static bool is(QStringView name, QStringView wanted)
    {
        return name.compare(wanted, Qt::CaseInsensitive) == 0;
    }

    // false: a required attribute is missing or unreadable.
    bool didStartElement(const QXmlStreamReader &parser)
    {
        const QStringView name = elementName(parser);
        // Attributes are copied out only for the elements that are read.
        const bool object = is(name, u"object"), vertex = is(name, u"vertex"),
                   triangle = is(name, u"triangle"), component = is(name, u"component"),
                   item = is(name, u"item");
        // Elements that are not needed are passed over without an error, so extensions and
        // metadata do not make a file fail.
        if (!object && !vertex && !triangle && !component && !item)
            return true;
        const QXmlStreamAttributes attributes = parser.attributes();
        if (object) {
            const auto value = attribute(attributes, u"id");
            const auto id = value ? parseInteger(*value) : std::nullopt;
            if (!id)
                return false;
            // A set ID means the parser is inside an object. Vertices, triangles and components
            // found while it is empty are ignored.
            currentObjectID_ = *id;
            currentObject_ = {};
        } else if (vertex && currentObjectID_) {
            // Counted before the values are parsed, so the budget stops a huge mesh while it is
            // being read. Exactly the maximum is still accepted.
            if (++parsedVertices_ > budget_.maximumVertices)
                return false;
            const auto x = attribute(attributes, u"x"), y = attribute(attributes, u"y"),
                       z = attribute(attributes, u"z");
            const auto fx = x ? parseFloat(*x) : std::nullopt;
            const auto fy = y ? parseFloat(*y) : std::nullopt;
            const auto fz = z ? parseFloat(*z) : std::nullopt;
            if (!fx || !fy || !fz)
                return false;
            currentObject_.mesh.vertices.emplace_back(*fx, *fy, *fz);
        } else if (triangle && currentObjectID_) {
            if (++parsedTriangles_ > budget_.maximumTriangles)
                return false;
            const auto a = attribute(attributes, u"v1"), b = attribute(attributes, u"v2"),
                       c = attribute(attributes, u"v3");
            const auto ia = a ? parseVertexIndex(*a) : std::nullopt;
            const auto ib = b ? parseVertexIndex(*b) : std::nullopt;
            const auto ic = c ? parseVertexIndex(*c) : std::nullopt;
            if (!ia || !ib || !ic)
                return false;
            // The indices are not checked against the vertices yet, since the mesh may not be
            // complete; buildModel does that.
            currentObject_.mesh.triangles.push_back({*ia, *ib, *ic});
        } else if (component || item) {
            // A component belongs to the object being read and is dropped outside one. An item is
            // taken wherever it appears.
            if (component && !currentObjectID_)
                return true;
            const auto value = attribute(attributes, u"objectid");
            const auto id = value ? parseInteger(*value) : std::nullopt;
            const auto transform = parseTransform(attributes);
            if (!id || !transform)
                return false;
            if (component)
                currentObject_.components.push_back({*id, *transform});
            else
                buildItems_.push_back({*id, *transform});
        }
        return true;
    }

    void didEndElement(const QXmlStreamReader &parser)
    {
        if (!currentObjectID_ || !is(elementName(parser), u"object"))
            return;
        // A later object with the same ID replaces the earlier one.
        objects_[*currentObjectID_] = std::move(currentObject_);
        currentObjectID_.reset();
        // The moved-from object is put back into a known empty state.
        currentObject_ = {};
    }

    // Depth first with an explicit stack: the chain on the stack is the visited set, and the
    // budgets keep shared components from multiplying without end.
    ThreeMFModel buildModel() const
    {
        if (buildItems_.empty())
            throw ThreeMFReaderError::missingBuild();
        struct Frame {
            // One object on the path from the build item down. transform is already the product of
            // everything above it, and object points into objects_, which does not change during
            // the build.
            std::int64_t objectID;
            QMatrix4x4 transform;
            const ObjectDefinition *object = nullptr;
            std::size_t nextComponent = 0;
        };
        ThreeMFModel model;
        std::size_t expansions = 0;
        std::vector<Frame> chain;
        auto enter = [&](std::int64_t objectID, const QMatrix4x4 &transform) {
            // Only the current path is searched, so two siblings may use the same object, while A
            // containing B containing A throws.
            for (const Frame &frame : chain) {
                if (frame.objectID == objectID)
                    throw ThreeMFReaderError::componentCycle(objectID);
            }
            const auto found = objects_.find(objectID);
            if (found == objects_.end())
                throw ThreeMFReaderError::missingObject(objectID);
            // The depth limit applies to one path; expansions counts every object entered over the
            // whole build, across all items.
            if (chain.size() >= std::size_t(ThreeMFReader::maximumComponentDepth) ||
                ++expansions > ThreeMFReader::maximumObjectExpansions)
                throw ThreeMFReaderError::invalidXML();
            const Mesh &mesh = found->second.mesh;
            // The limits are applied again because reuse multiplies geometry: a 1000-vertex object
            // placed five times was parsed once but adds 5000 vertices here.
            if (model.vertices.size() + mesh.vertices.size() > budget_.maximumVertices ||
                model.triangles.size() + mesh.triangles.size() > budget_.maximumTriangles)
                throw ThreeMFReaderError::invalidXML();
            // The vertices already in the model shift this mesh's indices: with 8 there, the
            // triangle 0, 1, 2 becomes 8, 9, 10.
            const auto base = std::uint32_t(model.vertices.size());
            for (const QVector3D &vertex : mesh.vertices)
                model.vertices.push_back(transformPoint(transform, vertex));
            const auto ownCount = std::uint64_t(mesh.vertices.size());
            for (const ThreeMFModel::Triangle &triangle : mesh.triangles) {
                // Tested before the shift and against this mesh alone; otherwise a bad index could
                // land on a vertex of another object.
                if (triangle.v1 >= ownCount || triangle.v2 >= ownCount || triangle.v3 >= ownCount)
                    throw ThreeMFReaderError::invalidXML();
                model.triangles.push_back({triangle.v1 + base, triangle.v2 + base, triangle.v3 + base});
            }
            // Pushed even when there are no components; the loop below then pops it at once.
            chain.push_back({objectID, transform, &found->second, 0});
        };
        for (const BuildItem &item : buildItems_) {
            enter(item.objectID, item.transform);
            while (!chain.empty()) {
                // enter grows the chain and may move its frames, so top must not be used after
                // that call. The next component is therefore counted and the transform computed
                // beforehand; component itself lives in objects_ and stays valid.
                Frame &top = chain.back();
                if (top.nextComponent == top.object->components.size()) {
                    chain.pop_back();
                    continue;
                }
                const Component &component = top.object->components[top.nextComponent++];
                // The parent's matrix stands on the left, so a point goes through the component's
                // own transform first and then the parent's.
                const QMatrix4x4 transform = top.transform * component.transform;
                enter(component.objectID, transform);
            }
        }
        // Build items that lead to no triangle at all are reported in the same way as a document
        // without any.
        if (model.triangles.empty())
            throw ThreeMFReaderError::missingBuild();
        return model;
    }

    // Held by reference, so the caller's budget must outlive the reader; parseModel keeps the
    // reader only for its own call.
    const ThreeMFReader::Budget &budget_;
    // Across every object, replaced ones included: each held its memory while it was read.
    std::size_t parsedVertices_ = 0;
    std::size_t parsedTriangles_ = 0;
    std::unordered_map<std::int64_t, ObjectDefinition> objects_;
    std::vector<BuildItem> buildItems_;
    std::optional<std::int64_t> currentObjectID_;
    ObjectDefinition currentObject_;
};

} // namespace

ThreeMFModel ThreeMFReader::readModel(const QByteArray &data, const Budget &budget)
{
    const MinimalZIPArchive archive(data);
    for (const MinimalZIPArchive::Entry &entry : archive.entries()) {
        // A view into the archive's entry, so trimming it copies nothing and leaves the stored
        // name as it was.
        QStringView name = entry.name;
        while (name.startsWith(u'/'))
            name = name.mid(1);
        while (name.endsWith(u'/'))
            name.chop(1);
        // "/3D/3dmodel.model" matches once its slash is trimmed, in upper or lower case. The first
        // match in directory order is used, and extract refuses it if it exceeds the budget's byte
        // limit.
        if (name.compare(u"3D/3dmodel.model", Qt::CaseInsensitive) == 0)
            return ThreeMFXMLReader::parseModel(archive.extract(entry, budget.maximumModelBytes), budget);
    }
    throw ThreeMFReaderError::missingModelFile();
}

} // namespace pondlark
