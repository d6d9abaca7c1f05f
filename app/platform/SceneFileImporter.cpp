// The model library behind the 3D previews: data in memory only, validated, triangulated.
#include "platform/SceneFileImporter.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <string>

namespace pondlark::SceneFileImporter {
namespace {

// Without it the library would open files named inside the model (relative to the working
// folder, not even the model's own).
class NoFileSystem : public Assimp::IOSystem {
public:
    // Answers no for each path, so a companion file named by the model counts as absent.
    bool Exists(const char *) const override { return false; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream *Open(const char *, const char *) override { return nullptr; }
    void Close(Assimp::IOStream *stream) override { delete stream; }
};

} // namespace

// Works in two passes: a bare read, then the post-processing that validates and flattens. The face
// count between them tells a readable model with nothing to draw, which gives an empty Scene, from
// one the library rejects, which gives nullopt. Only names, vertices and indices are copied;
// materials keep their defaults and no camera or light is added, so drawing needs a camera from
// elsewhere.
std::optional<Scene> importScene(const QByteArray &bytes, std::string_view extension)
{
    if (bytes.isEmpty())
        return std::nullopt;
    Assimp::Importer importer;
    // The importer takes ownership of the handler and deletes it.
    importer.SetIOHandler(new NoFileSystem);
    // The library wants a terminated string, which a string_view does not promise.
    const std::string hint(extension);
    const aiScene *imported =
        importer.ReadFileFromMemory(bytes.constData(), std::size_t(bytes.size()), 0, hint.c_str());
    if (!imported)
        return std::nullopt;
    // Validation rejects meshes without faces, which are a readable file with nothing to draw.
    bool anyFaces = false;
    for (unsigned meshIndex = 0; meshIndex < imported->mNumMeshes; ++meshIndex)
        anyFaces = anyFaces || imported->mMeshes[meshIndex]->mNumFaces > 0;
    if (!anyFaces)
        return Scene{};
    imported = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                            aiProcess_PreTransformVertices);
    if (!imported)
        return std::nullopt;

    Scene scene;
    // The node transforms are baked into the vertices by now, so the flat mesh array is enough and
    // the node tree is not walked.
    for (unsigned meshIndex = 0; meshIndex < imported->mNumMeshes; ++meshIndex) {
        const aiMesh *mesh = imported->mMeshes[meshIndex];
        auto geometry = std::make_shared<SceneGeometry>();
        geometry->name = QString::fromUtf8(mesh->mName.C_Str());
        geometry->vertices.reserve(mesh->mNumVertices);
        for (unsigned index = 0; index < mesh->mNumVertices; ++index) {
            const aiVector3D &vertex = mesh->mVertices[index];
            geometry->vertices.emplace_back(vertex.x, vertex.y, vertex.z);
        }
        geometry->triangleIndices.reserve(std::size_t(mesh->mNumFaces) * 3);
        for (unsigned faceIndex = 0; faceIndex < mesh->mNumFaces; ++faceIndex) {
            const aiFace &face = mesh->mFaces[faceIndex];
            // Triangulation leaves points and lines as faces of one or two indices, which would
            // shift the three-per-triangle layout.
            if (face.mNumIndices != 3)
                continue;
            // Both renderers index the vertices unchecked, so the range is settled here: with 8
            // vertices, index 7 passes and index 8 drops the whole triangle.
            bool inside = true;
            for (unsigned corner = 0; corner < 3; ++corner)
                inside = inside && face.mIndices[corner] < mesh->mNumVertices;
            if (!inside)
                continue;
            geometry->triangleIndices.insert(geometry->triangleIndices.end(), face.mIndices,
                                             face.mIndices + 3);
        }
        // A mesh of points or lines alone leaves no node behind.
        if (geometry->triangleIndices.empty())
            continue;
        SceneNode node;
        node.name = geometry->name;
        node.geometry = std::move(geometry);
        scene.rootNode.children.push_back(std::move(node));
    }
    return scene;
}

} // namespace pondlark::SceneFileImporter
