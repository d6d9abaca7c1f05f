// Tokenises the layer once and tracks prim nesting by brace depth, with no recursion over input.
#include "thumbnails/USDAReader.h"

#include "thumbnails/CLocaleFloat.h"
#include "thumbnails/USDMesh.h"

#include <charconv>
#include <string_view>

namespace pondlark::USDAReader {
namespace {

// Turns the text of a layer into triangulated meshes. The text is first cut into tokens that are
// views into the caller's bytes, so those bytes must outlive the token list. One loop then walks
// the tokens with a stack that has an entry for each open brace: a Mesh definition leaves a
// pending mesh, the next open brace takes it, array assignments directly inside fill it, and the
// closing brace triangulates it. A step that fails ends the read with nullopt, even if earlier
// meshes were complete.
enum class TokenKind { word, string, punctuation };

struct Token {
    TokenKind kind;
    std::string_view text;
};

// Sign, dot and colon belong to words so that -1.5e+3 stays one token, and so that
// points.timeSamples stays whole and is not mistaken for points.
bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '.' || c == '-' || c == '+';
}

std::optional<std::vector<Token>> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++at;
        } else if (c == '#') {
            // The "#usda " line that readMeshes tests for is dropped here as well, as a comment.
            while (at < text.size() && text[at] != '\n')
                ++at;
        } else if (c == '"' || c == '\'') {
            // Triple-quoted strings carry documentation; either form ends at its own quote.
            const bool triple = text.substr(at, 3) == std::string_view(std::string(3, c));
            const std::string_view closing = triple ? text.substr(at, 3) : text.substr(at, 1);
            std::size_t end = at + closing.size();
            // A backslash takes the next character with it, so an escaped quote does not close the
            // string. That step of two can pass the end of the text, which is why the test below
            // is >= and not ==.
            while (end < text.size() && text.substr(end, closing.size()) != closing)
                end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size())
                return std::nullopt;
            // The token is the raw text between the quotes; escapes stay as written.
            tokens.push_back(
                {TokenKind::string, text.substr(at + closing.size(), end - at - closing.size())});
            at = end + closing.size();
        } else if (isWordCharacter(c)) {
            const std::size_t start = at;
            while (at < text.size() && isWordCharacter(text[at]))
                ++at;
            tokens.push_back({TokenKind::word, text.substr(start, at - start)});
        } else {
            tokens.push_back({TokenKind::punctuation, text.substr(at, 1)});
            ++at;
        }
    }
    return tokens;
}

// The numbers of the bracketed array that starts at tokens[at] ("["); at ends past its "]".
template <typename Number>
std::optional<std::vector<Number>> readArray(const std::vector<Token> &tokens, std::size_t &at)
{
    if (at >= tokens.size() || tokens[at].text != "[")
        return std::nullopt;
    std::vector<Number> values;
    for (++at; at < tokens.size(); ++at) {
        const Token &token = tokens[at];
        if (token.text == "]") {
            ++at;
            return values;
        }
        // Tuples are flattened: [(0, 0, 0), (1, 0, 0)] gives six numbers, and the caller regroups
        // them.
        if (token.kind == TokenKind::punctuation &&
            (token.text == "," || token.text == "(" || token.text == ")"))
            continue;
        if (token.kind != TokenKind::word)
            return std::nullopt;
        if constexpr (std::is_same_v<Number, float>) {
            const auto value = parseCLocaleFloat(token.text);
            if (!value)
                return std::nullopt;
            values.push_back(*value);
        } else {
            Number value = 0;
            const auto [stop, error] =
                std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
            // The whole word has to be used up: for 12.5 from_chars reads 12 and stops at the dot
            // without an error, and only the second test rejects it.
            if (error != std::errc() || stop != token.text.data() + token.text.size())
                return std::nullopt;
            values.push_back(value);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<SceneGeometry>> readMeshes(const QByteArray &text)
{
    const std::string_view layer(text.constData(), std::size_t(text.size()));
    if (!layer.starts_with("#usda "))
        return std::nullopt;
    const auto tokens = tokenize(layer);
    if (!tokens)
        return std::nullopt;

    // Each open brace remembers whether it opened a Mesh prim's body.
    std::vector<std::optional<USDMesh>> open;
    std::optional<USDMesh> pendingMesh;
    std::vector<SceneGeometry> geometries;
    for (std::size_t at = 0; at < tokens->size();) {
        const Token &token = (*tokens)[at];
        if (token.kind == TokenKind::word &&
            (token.text == "def" || token.text == "over" || token.text == "class") &&
            at + 2 < tokens->size()) {
            const bool mesh = (*tokens)[at + 1].text == "Mesh";
            pendingMesh.reset();
            if (mesh)
                pendingMesh = USDMesh{QString::fromUtf8((*tokens)[at + 2].text.data(),
                                                         qsizetype((*tokens)[at + 2].text.size())),
                                       {},
                                       {},
                                       {}};
            // Moves to the third token, not past it, because a definition without a type has its
            // name in second place: in def "Set" { the third token is the brace, which the loop
            // must still see. After def Mesh "Cube" the name is passed over as an ordinary token.
            at += 2;
            continue;
        }
        if (token.text == "{") {
            open.push_back(std::move(pendingMesh));
            // A moved-from optional still holds a value, so without this reset a nested brace
            // would open a second mesh.
            pendingMesh.reset();
            ++at;
            continue;
        }
        if (token.text == "}") {
            if (open.empty())
                return std::nullopt;
            if (open.back()) {
                const auto geometry = open.back()->triangulated();
                if (!geometry)
                    return std::nullopt;
                if (!geometry->triangleIndices.empty())
                    geometries.push_back(std::move(*geometry));
            }
            open.pop_back();
            ++at;
            continue;
        }
        // Only the innermost brace counts, so arrays of a child prim are not credited to the mesh
        // around it. The pointer is looked up for each token because pushes and pops on the stack
        // invalidate it.
        USDMesh *mesh = !open.empty() && open.back() ? &*open.back() : nullptr;
        if (mesh && token.kind == TokenKind::word && at + 1 < tokens->size() &&
            (*tokens)[at + 1].text == "=" &&
            (token.text == "points" || token.text == "faceVertexCounts" ||
             token.text == "faceVertexIndices")) {
            std::size_t cursor = at + 2;
            if (token.text == "points") {
                const auto values = readArray<float>(*tokens, cursor);
                if (!values || values->size() % 3 != 0)
                    return std::nullopt;
                // A repeated assignment replaces the earlier points.
                mesh->points.clear();
                for (std::size_t index = 0; index < values->size(); index += 3)
                    mesh->points.emplace_back((*values)[index], (*values)[index + 1], (*values)[index + 2]);
            } else {
                const auto values = readArray<std::int64_t>(*tokens, cursor);
                if (!values)
                    return std::nullopt;
                (token.text == "faceVertexCounts" ? mesh->faceVertexCounts : mesh->faceVertexIndices) = *values;
            }
            at = cursor;
            continue;
        }
        ++at;
    }
    // A brace still open here means the text was cut short.
    if (!open.empty())
        return std::nullopt;
    return geometries;
}

} // namespace pondlark::USDAReader
