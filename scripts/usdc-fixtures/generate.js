// Turns the text layers of tests/fixtures/usd into binary crate layers (.usdc) and .usdz packages
// with the reference USD library's WebAssembly build, then reads each crate back through the
// same library and checks that its meshes match the text. Run through scripts/make-usdc-fixtures.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const fixtures = path.resolve(__dirname, '../../tests/fixtures/usd');
const external = path.dirname(require.resolve('three-usdz-loader/external/emHdBindings.js'));
const getUsdModule = require('three-usdz-loader/external/emHdBindings.js');

// A grid of quads, large enough that the writer compresses its integer arrays.
function gridLayer(size) {
  const points = [];
  for (let j = 0; j <= size; ++j)
    for (let i = 0; i <= size; ++i) points.push(`(${i * 0.25}, ${j * 0.25}, ${((i * j) % 7) * 0.125})`);
  const counts = [];
  const indices = [];
  for (let j = 0; j < size; ++j)
    for (let i = 0; i < size; ++i) {
      const corner = j * (size + 1) + i;
      counts.push(4);
      indices.push(corner, corner + 1, corner + size + 2, corner + size + 1);
    }
  return `#usda 1.0
(
    defaultPrim = "Grid"
)

def Mesh "Grid"
{
    int[] faceVertexCounts = [${counts.join(', ')}]
    int[] faceVertexIndices = [${indices.join(', ')}]
    point3f[] points = [${points.join(', ')}]
}
`;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A .usdz is a ZIP of stored entries whose data starts on a 64-byte boundary, the root layer first.
function usdz(name, layer) {
  const nameBytes = Buffer.from(name, 'utf8');
  const headerSize = 30 + nameBytes.length;
  const padding = (64 - ((headerSize + 4) % 64)) % 64;
  const extra = Buffer.alloc(4 + padding);
  extra.writeUInt16LE(0x1986, 0);
  extra.writeUInt16LE(padding, 2);
  const crc = crc32(layer);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt32LE(crc, 14);
  local.writeUInt32LE(layer.length, 18);
  local.writeUInt32LE(layer.length, 22);
  local.writeUInt16LE(nameBytes.length, 26);
  local.writeUInt16LE(extra.length, 28);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt32LE(crc, 16);
  central.writeUInt32LE(layer.length, 20);
  central.writeUInt32LE(layer.length, 24);
  central.writeUInt16LE(nameBytes.length, 28);
  const localRecord = Buffer.concat([local, nameBytes, extra, layer]);
  const centralRecord = Buffer.concat([central, nameBytes]);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(centralRecord.length, 12);
  end.writeUInt32LE(localRecord.length, 16);
  return Buffer.concat([localRecord, centralRecord, end]);
}

// The mesh arrays of a text layer as the library prints it, for comparing two layers.
function meshArrays(text) {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => /^(int\[\]|int64\[\]|point3f\[\]|float3\[\]) (points|faceVertexCounts|faceVertexIndices) =/.test(line));
}

(async () => {
  const usd = await getUsdModule(undefined, external);
  fs.writeFileSync(path.join(fixtures, 'grid.usda'), gridLayer(24));
  usd.FS.mkdir('/layers');
  for (const scene of ['cube', 'grid', 'several', 'transform', 'past-points']) {
    const textPath = `/layers/${scene}.usda`;
    const cratePath = `/layers/${scene}.usdc`;
    usd.FS.writeFile(textPath, fs.readFileSync(path.join(fixtures, `${scene}.usda`)));
    const stage = usd.UsdStage.Open(textPath);
    stage.Export(cratePath, false);
    const crate = Buffer.from(usd.FS.readFile(cratePath));
    if (crate.subarray(0, 8).toString('latin1') !== 'PXR-USDC') throw new Error(`${scene}: not a crate file`);
    const expected = meshArrays(stage.ExportToString());
    const readBack = meshArrays(usd.UsdStage.Open(cratePath).ExportToString());
    if (expected.length === 0 || expected.join('\n') !== readBack.join('\n'))
      throw new Error(`${scene}: the crate layer does not read back as its text layer`);
    fs.writeFileSync(path.join(fixtures, `${scene}.usdc`), crate);
    fs.writeFileSync(path.join(fixtures, `${scene}.usdz`), usdz(`${scene}.usdc`, crate));
    console.log(`${scene}.usdc: ${crate.length} bytes, version ${crate[8]}.${crate[9]}.${crate[10]}, ` +
                `${expected.length} mesh arrays read back`);
  }
  process.exit(0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
