// Conversions of loosely typed property values into typed metadata fields.
#include "metadata/ImagePropertyValues.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pondlark;

// Pins how loosely typed QVariant values become typed fields: a value of the wrong kind gives an
// empty optional or an empty list, not a converted guess. Texts and lists come first, then numbers
// and coordinates, then formatted shutter speeds and parsed dates. The shutter speed test changes
// the process-wide default locale, so it sets the one it needs before its checks and puts the
// system locale back at the end.
TEST(ImagePropertyValues, TextsAndLists)
{
    EXPECT_EQ(textValue(QStringLiteral("  word  ")), "word");
    EXPECT_FALSE(textValue(QStringLiteral("   ")));
    EXPECT_FALSE(textValue(qint64(5)));
    EXPECT_FALSE(textValue(QVariant()));
    // A text of 1,048,576 characters is still taken whole; one character more gives no value
    // instead of a cut text.
    EXPECT_FALSE(textValue(QString(1'048'577, u'a')));
    EXPECT_EQ(textValue(QString(1'048'576, u'a'))->size(), 1'048'576);

    QVariantList many;
    // Even indexes are blank and do not use up the limit of 128 texts: the 128th text kept is
    // index 2 * 127 + 1 = 255.
    for (int index = 0; index < 300; ++index)
        many.append(index % 2 ? QStringLiteral(" k%1 ").arg(index) : QStringLiteral(" "));
    const QStringList taken = textList(many);
    EXPECT_EQ(taken.size(), 128);
    EXPECT_EQ(taken.first(), "k1");
    EXPECT_EQ(taken.last(), "k255");
    EXPECT_TRUE(textList(QVariantList{qint64(1), QStringLiteral("word")}).isEmpty());
    EXPECT_EQ(textList(QStringLiteral(" one ")), QStringList{"one"});
    EXPECT_TRUE(textList(QStringLiteral(" ")).isEmpty());
}

TEST(ImagePropertyValues, Numbers)
{
    EXPECT_EQ(integerValue(qint64(4000)), 4000);
    EXPECT_EQ(integerValue(12.9), 12);
    EXPECT_FALSE(integerValue(QStringLiteral("12")));
    EXPECT_FALSE(integerValue(1e300));
    EXPECT_EQ(doubleValue(qint64(3)), 3.0);
    EXPECT_FALSE(doubleValue(QStringLiteral("3")));
    EXPECT_EQ(firstIntegerValue(QVariantList{qint64(400), qint64(800)}), 400);
    EXPECT_FALSE(firstIntegerValue(QVariantList{}));
    EXPECT_EQ(firstIntegerValue(qint64(200)), 200);

    EXPECT_EQ(signedCoordinate(33.5, QStringLiteral("s")), -33.5);
    // A southern reference makes the value negative whatever its sign was, so -33.5 does not flip
    // to 33.5.
    EXPECT_EQ(signedCoordinate(-33.5, QStringLiteral("S")), -33.5);
    EXPECT_EQ(signedCoordinate(33.5, QStringLiteral("N")), 33.5);
    EXPECT_EQ(signedCoordinate(48.85, std::nullopt), 48.85);
    EXPECT_EQ(signedCoordinate(12.0, QStringLiteral("w")), -12.0);
    EXPECT_FALSE(signedCoordinate(std::nullopt, QStringLiteral("S")));
}

TEST(ImagePropertyValues, ShutterSpeedTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(shutterSpeedText(0.004), "1/250 sec");
    EXPECT_EQ(shutterSpeedText(0.0025), "1/400 sec");
    // 1 / 0.3 is 3.33, shown with the whole denominator 3.
    EXPECT_EQ(shutterSpeedText(0.3), "1/3 sec");
    EXPECT_EQ(shutterSpeedText(0.5), "1/2 sec");
    EXPECT_EQ(shutterSpeedText(1.0), "1 sec");
    EXPECT_EQ(shutterSpeedText(2.5), "2.5 sec");
    EXPECT_EQ(shutterSpeedText(1234.567), "1234.57 sec");
    // The tiny values are above zero, yet their reciprocals are 1e300 and infinity, which are no
    // usable denominators.
    for (const double absent : {0.0, -1.0, std::nan(""), 1e-300, std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(shutterSpeedText(absent)) << absent;
    EXPECT_FALSE(shutterSpeedText(std::nullopt));
    EXPECT_EQ(shutterSpeedText(1e-6), "1/1000000 sec");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(shutterSpeedText(2.5), "2,5 sec");
    // German grouping would write 12.345, so no group separator may appear.
    EXPECT_EQ(formattedDecimal(12345.0), "12345");
    QLocale::setDefault(QLocale::system());
}

TEST(ImagePropertyValues, MetadataDatesAreLocalTimes)
{
    const auto expected = double(QDateTime(QDate(2021, 6, 1), QTime(12, 0)).toSecsSinceEpoch());
    EXPECT_EQ(parseMetadataDate(QStringLiteral("2021:06:01 12:00:00")), expected);
    EXPECT_EQ(parseMetadataDate(QStringLiteral("2021-06-01 12:00:00")), expected);
    EXPECT_FALSE(parseMetadataDate(QStringLiteral("2021/06/01 12:00:00")));
    EXPECT_FALSE(parseMetadataDate(QStringLiteral("0000:00:00 00:00:00")));
    EXPECT_FALSE(parseMetadataDate(std::nullopt));
}
