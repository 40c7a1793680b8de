// Parsing and writing a settings-sized document: about 2000 elements with
// a few attributes each, as a full user profile holds.
#include "Xml/XmlParser.h"
#include <benchmark/benchmark.h>
#include <clocale>
#include <locale.h>
#include <memory>

using namespace AdvXMLParser;

namespace {

// Builds the tree through the setters alone, with no text parsed: 1 root, 20 tables and 20 x 99 =
// 1980 colours make 2001 elements. The numeric locale is switched around the whole build.
std::unique_ptr<Document> buildSettings()
{
    // Numbers in settings text always carry a decimal point.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale changes the calling thread only, so other threads keep their own number format.
    locale_t previous = uselocale(c);

    std::unique_ptr<Document> document(new Document(QStringLiteral("Profile")));
    Element* root = document->getRoot();
    root->getOrAddAttribute(QStringLiteral("releaseVersion"))->setIntValue(7);
    for (int section = 0; section < 20; ++section) {
        Element* table = root->addElement(QStringLiteral("ColorTable"));
        table->getOrAddAttribute(QStringLiteral("name"))->setText(QStringLiteral("Scheme %1").arg(section));
        table->getOrAddAttribute(QStringLiteral("isDefault"))->setBoolValue(section == 0);
        for (int entry = 0; entry < 99; ++entry) {
            Element* color = table->addElement(QStringLiteral("Color"));
            // The ampersand and angle brackets must be escaped in XML, which gives the writer and
            // the parser that work on each colour.
            color->getOrAddAttribute(QStringLiteral("name"))->setText(QStringLiteral("colour&name<%1>").arg(entry));
            // Unsigned arithmetic; the largest product, at entry 98, is 103567968 and fits in 32
            // bits.
            color->getOrAddAttribute(QStringLiteral("value"))->setUnsignedValue(0x00102030u * static_cast<unsigned>(entry));
            color->getOrAddAttribute(QStringLiteral("alpha"))->setFloatValue(0.01f * static_cast<float>(entry));
            // Entries 0, 10, ... 90 get text as well, so each table mixes 10 colours with content
            // and 89 with attributes alone.
            if (entry % 10 == 0)
                color->setText(QStringLiteral("Grid line \"%1\"").arg(entry));
        }
    }

    // The old locale goes back before the new one is freed, since freeing a locale still in use is
    // undefined.
    uselocale(previous);
    freelocale(c);
    return document;
}

QString writeText(const Document& document, int flags)
{
    QString out;
    XmlWriter writer(out, flags);
    document.write(writer);
    return out;
}

// Built on the first call and kept until exit. Callers fetch it before their loop, which keeps
// building and writing it out of their timing.
const QString& settingsText()
{
    static const QString text = writeText(*buildSettings(), XmlWriter::Indented);
    return text;
}

void BM_ParseSettings(benchmark::State& state)
{
    const QString& text = settingsText();
    Parser parser;
    for (auto _ : state) {
        // The tree is owned by the loop body, so each iteration's time includes freeing it.
        std::unique_ptr<Document> document(parser.parse(text));
        benchmark::DoNotOptimize(document.get());
    }
    // A QString holds UTF-16 units of two bytes, hence the factor 2: 1000 characters count as 2000
    // bytes. The cast comes first so that the product is 64-bit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_ParseSettings);

void BM_WriteIndented(benchmark::State& state)
{
    Parser parser;
    std::unique_ptr<Document> document(parser.parse(settingsText()));
    for (auto _ : state) {
        QString out = writeText(*document, XmlWriter::Indented);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WriteIndented);

void BM_WriteCompact(benchmark::State& state)
{
    std::unique_ptr<Document> document = buildSettings();
    for (auto _ : state) {
        QString out = writeText(*document, XmlWriter::Compact);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WriteCompact);

void BM_BuildSettingsTree(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<Document> document = buildSettings();
        benchmark::DoNotOptimize(document.get());
    }
}
BENCHMARK(BM_BuildSettingsTree);

// Looks up 15 colours (0, 7, ... 98) in each of 20 tables, 300 per iteration. The lookups are used
// unchecked, so the loop bounds must stay within those of buildSettings.
void BM_ReadValues(benchmark::State& state)
{
    Parser parser;
    std::unique_ptr<Document> document(parser.parse(settingsText()));
    const Element* root = document->getRoot();
    for (auto _ : state) {
        int found = 0;
        for (int section = 0; section < 20; ++section) {
            auto* table = static_cast<Element*>(root->findChild(QStringLiteral("ColorTable"), section));
            for (int entry = 0; entry < 99; entry += 7) {
                auto* color = static_cast<Element*>(table->findChild(QStringLiteral("Color"), entry));
                found += color->findAttribute(QStringLiteral("value"))->getValue().size();
            }
        }
        // Using the summed lengths keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReadValues);

} // namespace
