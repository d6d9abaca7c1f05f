// The descriptor: area averages onto a small grid, then layout, tone and edge parts.
#include "comparison/FeaturePrintDescriptor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace pondlark::FeaturePrintDescriptor {

namespace {

constexpr int grid = 32;
constexpr int layoutCells = 8;
constexpr int toneCells = 4;
constexpr int orientationBins = 8;
constexpr double layoutWeight = 0.74;
constexpr double toneWeight = 0.45;
constexpr double edgeWeight = 0.50;
constexpr double toneScale = 0.25;
constexpr double midGrey = 0.5;

using Plane = std::array<double, grid * grid>;

struct Planes {
    Plane y{};
    Plane cb{};
    Plane cr{};
};

// How much of each source pixel along one axis falls into each of the grid's cells, as fractions
// of the cell: output cell c covers [c·n/32, (c+1)·n/32) of the n source pixels.
std::vector<std::array<double, grid>> coverage(int sourcePixels)
{
    std::vector<std::array<double, grid>> weights(std::size_t(sourcePixels), std::array<double, grid>{});
    const double cellWidth = double(sourcePixels) / grid;
    for (int cell = 0; cell < grid; ++cell) {
        const double begin = cell * cellWidth;
        const double end = (cell + 1) * cellWidth;
        for (int pixel = int(std::floor(begin)); pixel < sourcePixels && pixel < end; ++pixel) {
            const double overlap = std::min(end, double(pixel + 1)) - std::max(begin, double(pixel));
            if (overlap > 0)
                weights[std::size_t(pixel)][std::size_t(cell)] = overlap / cellWidth;
        }
    }
    return weights;
}

// Luma and chroma in 0…1 of every grid cell, each the area average of the pixels it covers, with
// transparency laid over mid grey.
Planes averagedPlanes(const QImage &source)
{
    Planes planes;
    QImage image = source.isNull() ? QImage() : source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        planes.y.fill(midGrey);
        planes.cb.fill(midGrey);
        planes.cr.fill(midGrey);
        return planes;
    }
    const int width = image.width();
    const int height = image.height();
    const auto across = coverage(width);
    const auto down = coverage(height);
    // One source row at a time is spread across the grid's columns, then down its rows.
    std::array<std::array<double, grid>, 3> row{};
    for (int y = 0; y < height; ++y) {
        for (auto &channel : row)
            channel.fill(0);
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pixels[x];
            const double alpha = qAlpha(pixel) / 255.0;
            const double r = alpha * (qRed(pixel) / 255.0) + (1 - alpha) * midGrey;
            const double g = alpha * (qGreen(pixel) / 255.0) + (1 - alpha) * midGrey;
            const double b = alpha * (qBlue(pixel) / 255.0) + (1 - alpha) * midGrey;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            const double blue = 0.5 - 0.168736 * r - 0.331264 * g + 0.5 * b;
            const double red = 0.5 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            const auto &weights = across[std::size_t(x)];
            for (int cell = 0; cell < grid; ++cell) {
                const double weight = weights[std::size_t(cell)];
                if (weight == 0)
                    continue;
                row[0][std::size_t(cell)] += weight * luma;
                row[1][std::size_t(cell)] += weight * blue;
                row[2][std::size_t(cell)] += weight * red;
            }
        }
        const auto &weights = down[std::size_t(y)];
        for (int cellRow = 0; cellRow < grid; ++cellRow) {
            const double weight = weights[std::size_t(cellRow)];
            if (weight == 0)
                continue;
            for (int cell = 0; cell < grid; ++cell) {
                const std::size_t at = std::size_t(cellRow * grid + cell);
                planes.y[at] += weight * row[0][std::size_t(cell)];
                planes.cb[at] += weight * row[1][std::size_t(cell)];
                planes.cr[at] += weight * row[2][std::size_t(cell)];
            }
        }
    }
    return planes;
}

// Means of square blocks of the grid, row by row.
std::vector<double> blockMeans(const Plane &plane, int cells)
{
    const int block = grid / cells;
    std::vector<double> means(std::size_t(cells * cells), 0.0);
    for (int cellRow = 0; cellRow < cells; ++cellRow) {
        for (int cell = 0; cell < cells; ++cell) {
            double sum = 0;
            for (int y = cellRow * block; y < (cellRow + 1) * block; ++y)
                for (int x = cell * block; x < (cell + 1) * block; ++x)
                    sum += plane[std::size_t(y * grid + x)];
            means[std::size_t(cellRow * cells + cell)] = sum / (block * block);
        }
    }
    return means;
}

// Below this length a part is the rounding left of a flat picture (one grey level of difference
// between cells is millions of times longer), which unit length would blow up into a pattern.
constexpr double flatLength = 1e-9;

// Scaled to unit length and then by the weight; a flat part gives zeros.
void appendUnit(std::vector<double> values, double weight, FeaturePrint &print)
{
    double squares = 0;
    for (const double value : values)
        squares += value * value;
    const double length = std::sqrt(squares);
    for (const double value : values)
        print.values.push_back(length > flatLength ? float(weight * value / length) : 0.0F);
}

} // namespace

FeaturePrint compute(const QImage &image)
{
    const Planes planes = averagedPlanes(image);
    FeaturePrint print;
    print.values.reserve(printLength);

    std::vector<double> layout = blockMeans(planes.y, layoutCells);
    double mean = 0;
    for (const double value : layout)
        mean += value;
    mean /= double(layout.size());
    for (double &value : layout)
        value -= mean;
    appendUnit(std::move(layout), layoutWeight, print);

    for (const Plane *plane : {&planes.y, &planes.cb, &planes.cr}) {
        for (const double value : blockMeans(*plane, toneCells))
            print.values.push_back(float(toneWeight * toneScale * (value - midGrey)));
    }

    // Edges: at the grid's border the missing neighbour is the cell itself.
    std::vector<double> edges(std::size_t(4 * orientationBins), 0.0);
    const auto luma = [&](int x, int y) {
        return planes.y[std::size_t(std::clamp(y, 0, grid - 1) * grid + std::clamp(x, 0, grid - 1))];
    };
    for (int y = 0; y < grid; ++y) {
        for (int x = 0; x < grid; ++x) {
            const double dx = luma(x + 1, y) - luma(x - 1, y);
            const double dy = luma(x, y + 1) - luma(x, y - 1);
            const double magnitude = std::sqrt(dx * dx + dy * dy);
            if (magnitude == 0)
                continue;
            // Unsigned: an edge and its opposite direction share a bin, π with 0.
            double angle = std::atan2(dy, dx);
            if (angle < 0)
                angle += std::numbers::pi;
            if (angle >= std::numbers::pi)
                angle -= std::numbers::pi;
            const int bin = std::min(orientationBins - 1, int(angle / (std::numbers::pi / orientationBins)));
            const int quadrant = (y >= grid / 2 ? 2 : 0) + (x >= grid / 2 ? 1 : 0);
            edges[std::size_t(quadrant * orientationBins + bin)] += magnitude;
        }
    }
    appendUnit(std::move(edges), edgeWeight, print);
    return print;
}

} // namespace pondlark::FeaturePrintDescriptor
