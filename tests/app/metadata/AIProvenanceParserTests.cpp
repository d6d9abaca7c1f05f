// The provenance parser: payload limits, the recording rule, the Stable Diffusion grammar, the
// marker scans, node graphs in JSON and the traversal limits.
#include "metadata/AIProvenanceParser.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pondlark;
using AIProvenanceParser::Payload;
using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;
using Observation = AIProvenanceImport::Observation;

namespace {

// Calls the parser with payloads in the given order, which several tests rely on. Leaving out the
// filename means that no filename hint can arise.
AIProvenanceImport parse(std::vector<Payload> payloads, std::optional<QString> filename = std::nullopt)
{
    return AIProvenanceParser::parseObservations(payloads, filename);
}

// Fixes the basis to embedded and the scope to the current image. Comparing whole observations
// with it therefore also fails when the parser reports another basis or scope.
Observation embedded(Field field, std::string value, std::string source)
{
    return {field, std::move(value), std::move(source), Basis::embedded, Scope::currentImage};
}

// The braces select the iterator-range constructor, because a pointer to const char * does not
// convert to std::string. Each text is copied into a string of its own.
std::vector<std::string> strings(std::initializer_list<const char *> texts)
{
    return {texts.begin(), texts.end()};
}

} // namespace

TEST(AIProvenanceParser, NothingGivenGivesAnEmptyImport)
{
    // Even without input the import carries its version, so an empty result can be told from a
    // default only by its lists.
    const AIProvenanceImport import = parse({});
    EXPECT_EQ(import.version, 1);
    EXPECT_TRUE(import.observations.empty());
    EXPECT_TRUE(import.diagnostics.empty());
}

TEST(AIProvenanceParser, PayloadSizeAndCountLimits)
{
    // The limit for one payload is inclusive: 1,048,576 bytes pass without a diagnostic, and one
    // byte more gets the payload skipped whole rather than cut.
    EXPECT_TRUE(parse({{"a/note", QString(1'048'576, u'x')}}).diagnostics.empty());
    EXPECT_EQ(parse({{"a/software", QString(1'048'577, u'x')}}).diagnostics,
              strings({"Skipped oversized metadata: a/software"}));

    // Each payload is below the single limit, so it is their sum that counts. Four of them make
    // 4,000,000 bytes and are accepted; the fifth would make 5,000,000 and is skipped. The small
    // one after it is still read, so a skipped payload neither uses up the budget nor ends the
    // run.
    std::vector<Payload> five;
    for (int index = 0; index < 5; ++index)
        five.push_back({QStringLiteral("big%1/note").arg(index), QString(1'000'000, u'x')});
    five.push_back({"small/software", "Tool"});
    const AIProvenanceImport budgeted = parse(five);
    EXPECT_EQ(budgeted.diagnostics, strings({"Skipped oversized metadata: big4/note"}));
    EXPECT_EQ(budgeted.observations, std::vector{embedded(Field::software, "Tool", "small/software")});

    // Values run from 0 to 299 and the first 256 payloads are read, so the last recorded value is
    // "255". The 44 payloads beyond the limit produce one diagnostic between them.
    std::vector<Payload> many;
    for (int index = 0; index < 300; ++index)
        many.push_back({QStringLiteral("p%1/seed").arg(index), QString::number(index)});
    const AIProvenanceImport counted = parse(many);
    EXPECT_EQ(counted.observations.size(), 256u);
    EXPECT_EQ(counted.observations.back().value, "255");
    EXPECT_EQ(counted.diagnostics, strings({"Metadata payload count limit reached"}));
}

TEST(AIProvenanceParser, RecordingRuleCutsRefusesAndDropsDuplicates)
{
    // Each payload gives one observation, so the 256 payloads that are read fill the observation
    // limit exactly without exceeding it. That is why the payload count is the sole diagnostic
    // here.
    std::vector<Payload> payloads;
    for (int index = 0; index < 257; ++index)
        payloads.push_back({QStringLiteral("p%1/seed").arg(index), QString::number(index)});
    payloads.push_back({"p0/seed", "0"});
    const AIProvenanceImport limited = parse(payloads);
    EXPECT_EQ(limited.observations.size(), 256u);
    EXPECT_EQ(limited.diagnostics, strings({"Metadata payload count limit reached"}));

    // The first payload yields more than one observation, a generator and a seed among them. With
    // it, 255 model payloads fit into the payload limit, so the total passes 256 and both limits
    // are reported.
    std::vector<Payload> overflowing{{"first", "Steps: 1, Seed: 1"}};
    for (int index = 0; index < 300; ++index)
        overflowing.push_back({QStringLiteral("p%1/model").arg(index), QString::number(index)});
    EXPECT_EQ(parse(overflowing).diagnostics,
              strings({"Metadata payload count limit reached", "Observation limit reached"}));

    // The value is cut from 20,000 to 16,384 characters and the source from 600 to 512. The cut
    // prompt is reported under its full source path, whereas the shortened source gets no
    // diagnostic of its own.
    const QString longPrompt(20'000, u'p');
    const QString longSource(600, u's');
    const AIProvenanceImport cut = parse({{longSource, longPrompt + "\nSteps: 20, Seed: 1"}});
    // The fatal check comes first because the next lines index element 1; element 0 is the
    // generator that a parameters text produces.
    ASSERT_GE(cut.observations.size(), 2u);
    EXPECT_EQ(cut.observations[1].field, Field::prompt);
    EXPECT_EQ(cut.observations[1].value.size(), 16'384u);
    EXPECT_EQ(cut.observations[1].source.size(), 512u);
    EXPECT_EQ(cut.diagnostics,
              std::vector<std::string>{"Truncated prompt at " + longSource.toStdString() + "/prompt"});

    // A cut counts user-perceived characters: a flag of two code points is one character.
    QString flags;
    // One flag more than the limit. Each flag is two code points and four UTF-16 units, so a cut
    // by either of those would keep far fewer flags or split one in half.
    for (int index = 0; index < 16'385; ++index)
        flags += QStringLiteral("\U0001F1E9\U0001F1EA");
    const AIProvenanceImport graphemes = parse({{"x/prompt", flags}});
    ASSERT_EQ(graphemes.observations.size(), 1u);
    // The stored value is UTF-8, at eight bytes a flag. Converting it back to a QString allows
    // counting in UTF-16 units: 16,384 flags times 4 units.
    EXPECT_EQ(QString::fromStdString(graphemes.observations[0].value).size(), 16'384 * 4);
}

TEST(AIProvenanceParser, StableDiffusionParameters)
{
    const QString text =
        QStringLiteral("a red fox in snow\nNegative prompt: blurry, dark\n"
                       "Steps: 20, Sampler: Euler a, Seed: 42, Model hash: abc123, Model: sd15");
    const AIProvenanceImport import = parse({{"PNG[1]/parameters", text}});
    // The order is part of the contract: generator, prompt, negative prompt, then the settings as
    // they occur in the text. "Model hash" must not be mistaken for "Model", and Steps and Sampler
    // leave no observation. Derived values get their name appended to the source, while the
    // generator keeps the plain one.
    const std::vector<Observation> expected{
        embedded(Field::generator, "Stable Diffusion parameters", "PNG[1]/parameters"),
        embedded(Field::prompt, "a red fox in snow", "PNG[1]/parameters/prompt"),
        embedded(Field::negativePrompt, "blurry, dark", "PNG[1]/parameters/negativePrompt"),
        embedded(Field::seed, "42", "PNG[1]/parameters/Seed"),
        embedded(Field::model, "sd15", "PNG[1]/parameters/Model")};
    EXPECT_EQ(import.observations, expected);

    // The same text twice under one source records once; under two sources twice.
    EXPECT_EQ(parse({{"a", text}, {"a", text}}).observations.size(), 5u);
    EXPECT_EQ(parse({{"a", text}, {"b", text}}).observations.size(), 10u);

    // A setting starts after a comma, not after a line break, so "Seed: 7" on its own line is not
    // taken as a seed. A value ends at the next comma, which turns "one,two" into "one".
    const AIProvenanceImport lineBreak = parse({{"p", "fox\nSteps: 20\nSeed: 7, Model: one,two"}});
    for (const Observation &observation : lineBreak.observations)
        EXPECT_NE(observation.field, Field::seed);
    EXPECT_EQ(lineBreak.observations.back(), embedded(Field::model, "one", "p/Model"));

    // "Negative prompt:" has its meaning before the settings line. Inside the settings, after
    // "Steps:", it is not picked up.
    const AIProvenanceImport lateNegative = parse({{"p", "fox\nSteps: 2, Negative prompt: x, Seed: 3"}});
    for (const Observation &observation : lateNegative.observations)
        EXPECT_NE(observation.field, Field::negativePrompt);
}

TEST(AIProvenanceParser, KeyTableAndMarkerScans)
{
    // The key is matched without regard to case, as "Software" here and "small/software" above
    // give the same field, and the value is trimmed.
    EXPECT_EQ(parse({{"Software", "  Tool 2  "}}).observations,
              std::vector{embedded(Field::software, "Tool 2", "Software")});
    // An unlisted key with plain text and no marker records nothing and is not an error.
    EXPECT_TRUE(parse({{"Comment", "a note"}}).observations.empty());
    // "Steps:" without "Seed:" is no parameters text.
    EXPECT_EQ(parse({{"x/prompt", "Steps: 3"}}).observations,
              std::vector{embedded(Field::prompt, "Steps: 3", "x/prompt")});

    // The ID runs over letters, digits and hyphens and stops at the space, giving "AbC-123" with
    // its case kept. When nothing follows the marker, the generator is still recorded but no empty
    // ID is.
    const AIProvenanceImport openAI = parse({{"s", "OpenAI--ImageGeneration--generation-AbC-123 rest"},
                                             {"t", "OpenAI--ImageGeneration--generation- none"}});
    const std::vector<Observation> expectedOpenAI{embedded(Field::generator, "OpenAI", "s"),
                                                  embedded(Field::generationID, "AbC-123", "s"),
                                                  embedded(Field::generator, "OpenAI", "t")};
    EXPECT_EQ(openAI.observations, expectedOpenAI);

    const QString xmp = QStringLiteral(
        "<x:xmpmeta Iptc4xmpExt:DigitalSourceType='http://cv.iptc.org/newscodes/digitalsourcetype/"
        "trainedAlgorithmicMedia'><Iptc4xmpExt:DigitalSourceType>http://cv.iptc.org/newscodes/"
        "digitalsourcetype/"
        "trainedAlgorithmicMedia</Iptc4xmpExt:DigitalSourceType></x:xmpmeta>");
    // The packet states the value twice, once as a single-quoted attribute and once as an element.
    // Both give the same field, value and source, so one observation remains.
    EXPECT_EQ(parse({{"xmp", xmp}}).observations,
              std::vector{embedded(Field::digitalSourceType,
                                   "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia",
                                   "xmp")});

    // Under a prefix that another payload of the file binds to the IPTC extension namespace; not
    // under one bound elsewhere.
    const QString binding = QStringLiteral("xmlns:ie=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"");
    const QString element = QStringLiteral("<ie:DigitalSourceType>compositeSynthetic</ie:DigitalSourceType>");
    // The binding stands in "b" while the uses stand in "e" and "a", so prefixes have to be shared
    // across the payloads. DigitalSourceFileType feeds the same field as DigitalSourceType, and
    // the results follow payload order.
    EXPECT_EQ(parse({{"b", binding}, {"e", element}, {"a", "ie:DigitalSourceFileType='digitalCapture'"}}).observations,
              (std::vector{embedded(Field::digitalSourceType, "compositeSynthetic", "e"),
                           embedded(Field::digitalSourceType, "digitalCapture", "a")}));
    // The same prefix and element as above, bound to another URI: the URI decides, not the prefix.
    EXPECT_TRUE(parse({{"b", QStringLiteral("xmlns:ie=\"http://example.com/\"")}, {"e", element}}).observations.empty());

    // The marker is found in any letter case, and the whole text becomes the value. A mere mention
    // proves nothing, so the basis is an unverified claim, which is why the shorthand for embedded
    // observations cannot be used here.
    const AIProvenanceImport credential = parse({{"c", "Signed with C2pA content"}});
    EXPECT_EQ(credential.observations,
              (std::vector{Observation{Field::credential, "Signed with C2pA content", "c",
                                       Basis::unverifiedClaim, Scope::currentImage}}));

    // JSON-looking text never reaches the marker scans, even when it does not parse.
    const AIProvenanceImport malformed =
        parse({{"j", "{ C2PA OpenAI--ImageGeneration--generation-x Steps: Seed:"}});
    EXPECT_TRUE(malformed.observations.empty());
    EXPECT_EQ(malformed.diagnostics, strings({"Malformed JSON at j"}));
}

TEST(AIProvenanceParser, FilenameHints)
{
    // The value is the whole filename as given, not the name of the tool that was recognised in
    // it.
    EXPECT_EQ(parse({}, QStringLiteral("MidJourney_0042.png")).observations,
              (std::vector{Observation{Field::generator, "MidJourney_0042.png", "Filename",
                                       Basis::filenameHint, Scope::currentImage}}));
    // A blank name and an ordinary camera name both give no hint; a name has to contain something
    // that the parser recognises.
    EXPECT_TRUE(parse({}, QStringLiteral("   ")).observations.empty());
    EXPECT_TRUE(parse({}, QStringLiteral("IMG_0001.JPG")).observations.empty());
}

TEST(AIProvenanceParser, DiagnosticsComeBackSortedAndDistinct)
{
    // The oversized payload comes first and yet its message is third in the result, so the order
    // comes from sorting the texts and not from when the messages arose.
    std::vector<Payload> payloads{{"big", QString(1'048'577, u'x')},
                                  {"t", QString(20'000, u'q') + "\nSteps: 1, Seed: 1, Model: m"}};
    for (int index = 0; index < 300; ++index)
        payloads.push_back({QStringLiteral("p%1/model").arg(index), QString::number(index)});
    EXPECT_EQ(parse(payloads).diagnostics,
              strings({"Metadata payload count limit reached", "Observation limit reached",
                       "Skipped oversized metadata: big", "Truncated prompt at t/prompt"}));
}

TEST(AIProvenanceParser, ComfyUIGraph)
{
    const QString graph = QStringLiteral(
        R"({"3":{"class_type":"KSampler","inputs":{"seed":123,"model":["4",0],"positive":["6",0]}},)"
        R"("4":{"class_type":"CheckpointLoaderSimple","inputs":{"ckpt_name":"dream.safetensors"}},)"
        R"("6":{"class_type":"CLIPTextEncode","inputs":{"text":"a lighthouse","clip":["4",1]}},)"
        R"("7":{"class_type":"CLIPTextEncode","inputs":{"text":"fog"}}})");
    // Links such as ["4",0] are arrays that point to another node, so the "model" and "positive"
    // inputs of node 3 record nothing. Plain values are recorded where they stand, with the path
    // to them as source, which is why "fog" appears although no node refers to node 7.
    const std::vector<Observation> expected{
        embedded(Field::workflow, graph.toStdString(), "PNG[1]/prompt"),
        embedded(Field::generator, "ComfyUI", "PNG[1]/prompt"),
        embedded(Field::seed, "123", "PNG[1]/prompt/3/inputs/seed"),
        embedded(Field::model, "dream.safetensors", "PNG[1]/prompt/4/inputs/ckpt_name"),
        embedded(Field::prompt, "a lighthouse", "PNG[1]/prompt/6/inputs/text"),
        embedded(Field::prompt, "fog", "PNG[1]/prompt/7/inputs/text")};
    EXPECT_EQ(parse({{"PNG[1]/prompt", graph}}).observations, expected);

    // The workflow and the ComfyUI generator depend on the payload key ending in "prompt". Under
    // another key the walk still finds the seed, the model and both prompts, hence four
    // observations instead of six.
    const AIProvenanceImport otherKey = parse({{"PNG[1]/graph", graph}});
    ASSERT_EQ(otherKey.observations.size(), 4u);
    EXPECT_EQ(otherKey.observations[0].field, Field::seed);

    // Member names match in any letter case, and scalars become text: true turns into "1" and 1.5
    // into "1.5". Without nodes in it, the object is not taken for a workflow even under a
    // "prompt" key.
    const AIProvenanceImport keyed = parse({{"j/prompt", R"({"Seed": true, "note": {"model_name": 1.5}})"}});
    // Keys in code-point order: "Seed" comes before "note".
    const std::vector<Observation> expectedKeyed{embedded(Field::seed, "1", "j/prompt/Seed"),
                                                 embedded(Field::model, "1.5", "j/prompt/note/model_name")};
    EXPECT_EQ(keyed.observations, expectedKeyed);
    EXPECT_TRUE(parse({{"j", "{}"}, {"k", "[]"}}).observations.empty());
}

TEST(AIProvenanceParser, JSONTraversalLimits)
{
    // An object at depth 16 is not read; the plain members of the depth-15 object are.
    QString nested = QStringLiteral(R"({"seed": 17})");
    // Builds from the inside out. The outermost object, with seed 1, is at depth 0; seed 16 is at
    // depth 15 and the innermost object, with seed 17, at depth 16. This gives 16 readable seeds.
    for (int level = 16; level >= 1; --level)
        nested = QStringLiteral(R"({"seed": %1, "child": %2})").arg(level).arg(nested);
    const AIProvenanceImport deep = parse({{"d", nested}});
    EXPECT_EQ(deep.observations.size(), 16u);
    for (const Observation &observation : deep.observations)
        EXPECT_NE(observation.value, "17");
    EXPECT_EQ(deep.diagnostics, strings({"JSON traversal limit reached"}));

    // The wrapping puts [1, 2] at depth 15, so its elements are at depth 16 and trip the limit
    // even though they are plain numbers. Plain members of an object at depth 15 do not.
    QString arrayAt15 = QStringLiteral("[1, 2]");
    for (int depth = 0; depth < 15; ++depth)
        arrayAt15 = QStringLiteral("[%1]").arg(arrayAt15);
    EXPECT_EQ(parse({{"a", arrayAt15}}).diagnostics, strings({"JSON traversal limit reached"}));

    // 5,000 elements are more than the 4,096 visits allowed, yet no limit is reported. A single
    // wide array is cut short quietly before it can use up the visits.
    QStringList numbers;
    for (int index = 0; index < 5'000; ++index)
        numbers.append(QString::number(index));
    EXPECT_TRUE(parse({{"n", "[" + numbers.join(',') + "]"}}).diagnostics.empty());

    // 20 x 256 elements: the walk stops after 4,096 visits, and the next payload starts again.
    QStringList rows;
    for (int row = 0; row < 20; ++row)
        rows.append("[" + numbers.mid(0, 256).join(',') + "]");
    const QString wide = "[" + rows.join(',') + "]";
    // The second payload's key ends in "seed", but its text is JSON, so it is walked and not
    // recorded as a seed value itself. The member name is added to the key, giving "x/seed/seed".
    const AIProvenanceImport visited = parse({{"w", wide}, {"x/seed", R"({"seed": 9})"}});
    EXPECT_EQ(visited.diagnostics, strings({"JSON traversal limit reached"}));
    EXPECT_EQ(visited.observations, std::vector{embedded(Field::seed, "9", "x/seed/seed")});

    // The numbers are padded to three digits so that key order equals numeric order. The first 256
    // members are walked, k000 to k255, and the missing diagnostic shows that the width of the
    // object ended the walk, not the observation limit.
    QStringList members;
    for (int index = 0; index < 300; ++index)
        members.append(
            QStringLiteral(R"("k%1": {"seed": %2})").arg(index, 3, 10, QLatin1Char('0')).arg(index));
    const AIProvenanceImport wideObject = parse({{"o", "{" + members.join(',') + "}"}});
    EXPECT_EQ(wideObject.observations.size(), 256u);
    EXPECT_EQ(wideObject.observations.back().value, "255");
    EXPECT_TRUE(wideObject.diagnostics.empty());
}

TEST(AIProvenanceParser, HostileTextsStayCheap)
{
    // Markers repeated without their closing parts, a few hundred KB of them.
    const QString openTags = QStringLiteral("<Iptc4xmpExt:DigitalSourceType ").repeated(12'000);
    const QString attributes = QStringLiteral("Iptc4xmpExt:DigitalSourceType=\"").repeated(12'000);
    const QString settings = QStringLiteral("Steps: Seed:") + QStringLiteral(",   ").repeated(100'000);
    const QString openAI = QStringLiteral("OpenAI--ImageGeneration--generation-").repeated(10'000);
    const AIProvenanceImport import =
        parse({{"a", openTags}, {"b", attributes}, {"c", settings}, {"d", openAI}});
    EXPECT_LE(import.observations.size(), 256u);
    // The same under a prefix bound to the namespace.
    const QString binding = QStringLiteral("xmlns:ie=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"");
    EXPECT_LE(parse({{"n", binding},
                     {"a", QStringLiteral("<ie:DigitalSourceType ").repeated(12'000)},
                     {"b", QStringLiteral("ie:DigitalSourceType=\"").repeated(12'000)}})
                  .observations.size(),
              256u);

    // Nesting far beyond what any graph needs is refused by the JSON reader instead of exhausting
    // the stack.
    const QString deep = QString(400'000, u'[') + QString(400'000, u']');
    EXPECT_EQ(parse({{"deep", deep}}).diagnostics, strings({"Malformed JSON at deep"}));
}

TEST(AIProvenanceParser, SizesCountUTF8BytesNotUTF16Units)
{
    // Two-byte characters: half as many UTF-16 units as the byte limit already fill it.
    EXPECT_TRUE(parse({{"a/note", QString(524'288, QChar(0x00E9))}}).diagnostics.empty());
    EXPECT_EQ(parse({{"a/note", QString(524'288, QChar(0x00E9)) + u'x'}}).diagnostics,
              strings({"Skipped oversized metadata: a/note"}));
}

TEST(AIProvenanceParser, SettingsSpaceIsUnicodeSpace)
{
    // A no-break space between a comma and a key, and after the colon, is white space here.
    const AIProvenanceImport import =
        parse({{"p", QStringLiteral("fox\nSteps: 20,\u00A0Seed:\u00A042, Model:\u2003sd15")}});
    // Generator and prompt take the places 0 and 1, so the two settings are at 2 and 3.
    ASSERT_EQ(import.observations.size(), 4u);
    EXPECT_EQ(import.observations[2], embedded(Field::seed, "42", "p/Seed"));
    EXPECT_EQ(import.observations[3], embedded(Field::model, "sd15", "p/Model"));
}

TEST(AIProvenanceParser, JSONKeysWalkInCodePointOrder)
{
    // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
    const AIProvenanceImport import =
        parse({{"j", QStringLiteral(u"{\"\U0001F600\": {\"seed\": 1}, \"\uFF21\": {\"seed\": 2}}")}});
    ASSERT_EQ(import.observations.size(), 2u);
    // In UTF-16, U+1F600 begins with the surrogate 0xD83D, which is below 0xFF21. Sorting the keys
    // with QString's own comparison would therefore bring "1" first and break this order.
    EXPECT_EQ(import.observations[0].value, "2");
    EXPECT_EQ(import.observations[1].value, "1");
}
