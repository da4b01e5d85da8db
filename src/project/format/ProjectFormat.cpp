/*
 * Turns a composition into the three files of a package and back again. On the way out,
 * encodePackage() builds the bytes and fitsReader() holds them against the reader's own limits. On
 * the way in, readPackage() obtains one consistent set of bytes, trying again while a save seems
 * to be under way, and passes it to decodePackage(). A file of the wrong structure ends the
 * reading with a ReadError that names it. A size, backdrop, camera or light text out of range does
 * not: judgeSceneSettings() marks it and the package still opens.
 */
#include "project/format/ProjectFormat.h"

#include "planets/model/Validators.h"
#include "platform/files/Files.h"
#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PropertyList.h"
#include "platform/text/NumberText.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace project {

using plist::keyed::Object;

// ---- writing ---------------------------------------------------------------

namespace {
// A field text holding what XML cannot (a pasted control character) is
// stored with U+FFFD in its place rather than losing the whole file.
QString xmlSafe(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper surrogate pair is one character in two units and is copied whole. Tested one at
        // a time, each half would count as a lone surrogate, which XML cannot hold, and one emoji
        // would become two U+FFFD.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else {
            out += plist::xmlCanHold(QString(c)) ? c : QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}
} // namespace

QStringList sceneSettingsList(const CompositionValues &v)
{
    // The position in the list is the only label a setting has: 0 and 1 are the size, 2 the
    // backdrop, 3 to 9 the camera, 10 to 12 the light, then zeros up to sceneSettingsCount.
    // judgeSceneSettings() reads by the same indexes, so a change of order here must be made there
    // too.
    QStringList list;
    list.reserve(sceneSettingsCount);
    list << v.documentWidth << v.documentHeight << QString::number(v.backdropIndex);
    // Camera settings that are missing become "0", so the light texts land at 10 to 12 even when
    // fewer than seven were given.
    for (int i = 0; i < 7; ++i)
        list << (i < v.cameraSettings.size() ? v.cameraSettings[i] : QStringLiteral("0"));
    list << text::formatF(v.lightX) << text::formatF(v.lightY) << text::formatF(v.lightZ);
    while (list.size() < sceneSettingsCount)
        list << QStringLiteral("0");
    return list;
}

QByteArray encodePlanetList(const planets::PlanetRecords &planets)
{
    plist::keyed::Archiver a;
    a.reserve(planets.size() * 12 + 32);
    const auto &names = planets::planetRecord::keys();
    std::vector<plist::Uid> keys;
    keys.reserve(names.size());
    // The key names are archived once, and the dictionary of each record refers to these same
    // Uids. Keys and values run in the order of planetRecord::keys(), which lets
    // decodePlanetList() find them without a search.
    for (const QString &k : names)
        keys.push_back(a.string(k));
    std::vector<plist::Uid> records;
    records.reserve(size_t(planets.size()));
    // One buffer serves every record; the inner loop overwrites all of its KeyCount slots, so
    // nothing carries over from the planet before.
    std::vector<plist::Uid> values(planets::planetRecord::KeyCount);
    for (const planets::planetRecord &p : planets) {
        for (int k = 0; k < planets::planetRecord::KeyCount; ++k)
            values[size_t(k)] = k == planets::planetRecord::Color ? a.color(p.color())
                                                                  : a.string(p.text(planets::planetRecord::Key(k)));
        records.push_back(a.dictionary(keys, values));
    }
    return a.finish(a.array(records));
}

QByteArray encodeSceneSettings(const QStringList &sceneSettings)
{
    plist::Array items;
    items.reserve(size_t(sceneSettings.size()));
    // A text that XML can hold goes in unchanged; the character-by-character copy is made just for
    // the others.
    for (const QString &s : sceneSettings)
        items.emplace_back(plist::xmlCanHold(s) ? s : xmlSafe(s));
    return plist::write(plist::Value(std::move(items)), plist::Format::Xml).value_or(QByteArray());
}

QByteArray encodeLightColorList(const image::RGBColor &lightColor)
{
    plist::keyed::Archiver a;
    std::vector<plist::Uid> colors;
    colors.reserve(5);
    // The stored list repeats the one light colour five times; decodeLightColorList() looks at the
    // first entry alone.
    for (int i = 0; i < 5; ++i)
        colors.push_back(a.color(lightColor));
    return a.finish(a.array(colors));
}

PackageFiles encodePackage(const CompositionValues &values)
{
    return {encodePlanetList(values.planets), encodeSceneSettings(sceneSettingsList(values)),
            encodeLightColorList(values.lightColor), values.planets.size()};
}

// Uses the same constants as readOneSave() and decodePlanetList(), so the limits for writing and
// reading move together. The planet count is tested first, then the files in order, and `reason`,
// which may be null, gets the first excess found. A count or size equal to its limit passes.
bool fitsReader(const PackageFiles &files, QString *reason)
{
    auto refuse = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    if (files.planetCount > maxPlanets)
        return refuse(QStringLiteral("The composition has %1 planets; a project holds at most %2.")
                          .arg(files.planetCount)
                          .arg(maxPlanets));
    const struct {
        const QString &name;
        qint64 size;
        qint64 cap;
    } parts[] = {{data1FileName, files.data1.size(), maxPlanetListBytes},
                 {data2FileName, files.data2.size(), maxSceneSettingsBytes},
                 {data3FileName, files.data3.size(), maxLightColorListBytes}};
    for (const auto &part : parts)
        if (part.size > part.cap)
            return refuse(QStringLiteral("“%1” would take %2 bytes; a project file takes at most %3.")
                              .arg(part.name)
                              .arg(part.size)
                              .arg(part.cap));
    return true;
}

// ---- reading ---------------------------------------------------------------

namespace {

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QString ReadError::message() const
{
    return QStringLiteral("\u201c%1\u201d cannot be opened: %2.").arg(fileName, reason);
}

std::optional<QStringList> decodeSceneSettings(const QByteArray &data2, QString *reason)
{
    const auto value = plist::read(data2, reason);
    if (!value)
        return std::nullopt;
    const plist::Array *items = value->array();
    if (!items) {
        fail(reason, QStringLiteral("it holds no list of settings"));
        return std::nullopt;
    }
    // Entries beyond sceneSettingsRead are accepted without a look, whatever their type; a shorter
    // list refuses the whole file.
    if (items->size() < size_t(sceneSettingsRead)) {
        fail(reason, QStringLiteral("it holds %1 settings where at least %2 are needed")
                         .arg(items->size())
                         .arg(sceneSettingsRead));
        return std::nullopt;
    }
    QStringList list;
    for (int i = 0; i < sceneSettingsRead; ++i) {
        const QString *s = (*items)[size_t(i)].string();
        if (!s) {
            // This number counts from 0, like the indexes in judgeSceneSettings(), whereas the
            // messages about planets count from 1.
            fail(reason, QStringLiteral("setting %1 is not a text").arg(i));
            return std::nullopt;
        }
        list << *s;
    }
    return list;
}

// Cannot fail: each group of settings gets its own verdict, and an index past the end of `e` reads
// as an empty text. The size and light texts are kept even when refused, so that the fields can
// show what the file held.
void judgeSceneSettings(const QStringList &e, DecodedPackage *out)
{
    out->widthText = e.value(0);
    out->heightText = e.value(1);
    // The lower bound is excluded and the upper one included: a width of 400 is refused, 401 and
    // 6400 pass; for the height 300 is refused and 301 passes. `value` is set before the range
    // test, so it may hold a number that was refused.
    auto judgeSize = [](const QString &text, float above, float *value) {
        if (!text::isPositiveIntegerText(text))
            return false;
        *value = text::floatValue(text);
        return *value > above && *value <= 6400.f;
    };
    out->widthValid = judgeSize(out->widthText, 400.f, &out->width);
    out->heightValid = judgeSize(out->heightText, 300.f, &out->height);

    const QString backdrop = e.value(2);
    out->backdropIndex.reset();
    // Compared as text, not as a number: "3" selects 3, while "03" or "3.0" matches nothing and
    // leaves the index empty.
    for (int n = 0; n <= 5; ++n)
        if (backdrop == QString::number(n))
            out->backdropIndex = n;

    // The camera and light popovers' own rules.
    out->camera.reset();
    // The camera is taken whole or not at all: one bad number among these five leaves it empty,
    // and apply() then shows it as refused.
    if (planets::validateFov(e.value(3)) && planets::validateFov(e.value(4)) &&
        planets::validatePosNegFloat(e.value(5)) && planets::validatePosNegFloat(e.value(6)) &&
        planets::validatePosOnlyFloat(e.value(7))) {
        DecodedPackage::Camera c;
        c.fovX = text::floatValue(e.value(3));
        c.fovY = text::floatValue(e.value(4));
        c.x = text::floatValue(e.value(5));
        c.y = text::floatValue(e.value(6));
        c.z = text::floatValue(e.value(7));
        // The two flags take no part in the check above; any text other than "1" simply means off.
        c.orthographic = e.value(8) == QLatin1String("1");
        c.autoDepthRange = e.value(9) == QLatin1String("1");
        out->camera = c;
    }

    // Unlike the camera, each light coordinate has its own verdict, so one bad text at index 11
    // marks the second coordinate and leaves the other two valid.
    for (int i = 0; i < 3; ++i) {
        out->lightTexts[size_t(i)] = e.value(10 + i);
        out->lightValid[size_t(i)] = planets::validatePosNegFloat(out->lightTexts[size_t(i)]);
    }
}

std::optional<image::RGBColor> decodeLightColorList(const QByteArray &data3, QString *reason)
{
    const auto root = plist::keyed::unarchive(data3, reason);
    if (!root)
        return std::nullopt;
    const Object::Array *colors = root->array();
    if (!colors || colors->empty() || !colors->front().color()) {
        fail(reason, QStringLiteral("it holds no light colour"));
        return std::nullopt;
    }
    return *colors->front().color();
}

std::optional<planets::PlanetRecords> decodePlanetList(const QByteArray &data1, QString *reason)
{
    const auto root = plist::keyed::unarchive(data1, reason, maxPlanetListValues);
    if (!root)
        return std::nullopt;
    const Object::Array *records = root->array();
    if (!records) {
        fail(reason, QStringLiteral("it holds no planet list"));
        return std::nullopt;
    }
    // Exactly maxPlanets records are still accepted, in step with fitsReader().
    if (records->size() > size_t(maxPlanets)) {
        fail(reason, QStringLiteral("it holds %1 planets, more than %2").arg(records->size()).arg(maxPlanets));
        return std::nullopt;
    }
    const auto &names = planets::planetRecord::keys();
    planets::PlanetRecords planets;
    planets.reserve(qsizetype(records->size()));
    for (size_t r = 0; r < records->size(); ++r) {
        const Object &record = (*records)[r];
        if (!record.dictionary()) {
            fail(reason, QStringLiteral("planet %1 is not a planet record").arg(r + 1));
            return std::nullopt;
        }
        // Color is both the size of this array and the last index of the loop below, which works
        // because the text keys come before it. A key added after Color would be written by
        // encodePlanetList() but not read here.
        std::array<QString, planets::planetRecord::Color> texts;
        image::RGBColor color;
        for (int k = 0; k <= planets::planetRecord::Color; ++k) {
            // Records written in the usual key order are read without a search.
            const Object::Dictionary &entries = *record.dictionary();
            // The size test guards the direct access. A record with its keys in another order, or
            // with extra ones in between, falls back to the search by name.
            const Object *v = size_t(k) < entries.size() && plist::sameText(entries[size_t(k)].first, names[size_t(k)])
                                  ? &entries[size_t(k)].second
                                  : record.find(names[size_t(k)]);
            if (!v) {
                fail(reason, QStringLiteral("planet %1 has no \u201c%2\u201d").arg(r + 1).arg(names[size_t(k)]));
                return std::nullopt;
            }
            const bool ok = k == planets::planetRecord::Color ? v->color() != nullptr : v->string() != nullptr;
            if (!ok) {
                fail(reason, QStringLiteral("the \u201c%2\u201d of planet %1 is not a %3")
                                 .arg(r + 1)
                                 .arg(names[size_t(k)], k == planets::planetRecord::Color ? "colour" : "text"));
                return std::nullopt;
            }
            if (k == planets::planetRecord::Color)
                color = *v->color();
            else
                texts[size_t(k)] = *v->string();
        }
        planets.append(planets::planetRecord(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                                             texts[7], texts[8], color));
    }
    return planets;
}

// Returns a package only when all three files decode, so apply() is not handed half a composition.
// With several damaged files the error names just the first in the order used here: settings,
// light colour, planets.
std::optional<DecodedPackage> decodePackage(const PackageFiles &files, ReadError *error)
{
    auto refuse = [&](const QString &file, const QString &reason) -> std::optional<DecodedPackage> {
        if (error)
            *error = ReadError{file, reason};
        return std::nullopt;
    };
    QString reason;
    const auto settings = decodeSceneSettings(files.data2, &reason);
    if (!settings)
        return refuse(data2FileName, reason);
    const auto color = decodeLightColorList(files.data3, &reason);
    if (!color)
        return refuse(data3FileName, reason);
    auto planets = decodePlanetList(files.data1, &reason);
    if (!planets)
        return refuse(data1FileName, reason);
    DecodedPackage out;
    judgeSceneSettings(*settings, &out);
    out.lightColor = *color;
    out.planets = std::move(*planets);
    return out;
}

namespace {

// readPackage() also compares reasons with this text to recognise a package that changed between
// its two reads, so both places must keep using the constant.
const QString changedWhileRead = QStringLiteral("it changed while it was read");

// The three files read through one folder descriptor, then compared with
// what is there once more; the bytes only when both reads agree, so that a
// package replaced in between is never taken for one save.
std::optional<PackageFiles> readOneSave(const QString &packagePath, ReadError *error)
{
    // `error` is written without a null test; readPackage() passes a local of its own, whatever
    // its caller gave.
    auto refuse = [error](const QString &file, const QString &reason, ReadError::Kind kind) {
        *error = ReadError{file, reason, kind};
        return std::optional<PackageFiles>();
    };
    const QString packageName = QFileInfo(packagePath).fileName();
    const files::OpenFolder folder(packagePath);
    if (!folder.isOpen()) {
        const int err = folder.openError();
        // Something other than a folder at the path is refused at once, since waiting is not
        // expected to cure it; ENOENT and ESTALE below are marked Changing and so get further
        // tries.
        if (err == ENOTDIR)
            return refuse(packageName, QStringLiteral("it is not a package folder"), ReadError::Kind::Refused);
        // No folder at the path: a save without exchange has set the old
        // one aside and not yet moved the new one in.
        return refuse(packageName, QStringLiteral("it cannot be read as a folder (%1)").arg(files::errnoText(err)),
                      err == ENOENT || err == ESTALE ? ReadError::Kind::Changing : ReadError::Kind::Refused);
    }
    const struct {
        const QString &name;
        qint64 cap;
        QByteArray PackageFiles::*bytes;
    } parts[] = {
        {data1FileName, maxPlanetListBytes, &PackageFiles::data1},
        {data2FileName, maxSceneSettingsBytes, &PackageFiles::data2},
        {data3FileName, maxLightColorListBytes, &PackageFiles::data3},
    };
    PackageFiles bytes;
    QString why;
    files::ReadFault fault = files::ReadFault::None;
    // `why` and `fault` are captured by reference and hold what the failed call has just left
    // there, so this must run straight after that call, before another read.
    auto refuseFile = [&](const QString &name, qint64 cap) {
        // The MiB figure is a whole-number division: a limit of 1572864 bytes would read as 1 MiB,
        // and the exact byte count beside it makes up for the rounding.
        if (fault == files::ReadFault::TooLarge)
            return refuse(name,
                          QStringLiteral("it is larger than %1 MiB (%2 bytes), the most a project file may hold")
                              .arg(cap / (qint64(1024) * 1024))
                              .arg(cap),
                          ReadError::Kind::TooLarge);
        if (fault == files::ReadFault::Changed)
            return refuse(packageName, changedWhileRead, ReadError::Kind::Changing);
        // Whoever may write the package's folder could point it at another file.
        if (fault == files::ReadFault::Link)
            return refuse(name, QStringLiteral("it is a link, and no link inside a package is opened"),
                          ReadError::Kind::Refused);
        // A missing file: a save may be replacing the package.
        return refuse(name, QStringLiteral("it cannot be read (%1)").arg(why),
                      fault == files::ReadFault::Missing ? ReadError::Kind::Changing : ReadError::Kind::Refused);
    };
    // The comparison starts only after the last file has been read. With both steps in one loop,
    // the first file could be confirmed before a save replaced the package, and the third then
    // read from the new one.
    for (const auto &part : parts)
        if (!folder.readRegularFile(part.name, part.cap, &(bytes.*part.bytes), &why, &fault))
            return refuseFile(part.name, part.cap);
    for (const auto &part : parts)
        if (!folder.holds(part.name, bytes.*part.bytes, &why, &fault))
            return refuseFile(part.name, part.cap);
    return bytes;
}

} // namespace

// Tries readOneSave() until it succeeds, fails for good, or rereadFor has run out. The time is
// tested after a failed read, so at least one attempt is made and the last step is a read, not a
// pause. `error` may be null and is written on failure.
std::optional<DecodedPackage> readPackage(const QString &packagePath, ReadError *error, const ReadPause &pause)
{
    using std::chrono::milliseconds;
    const auto started = std::chrono::steady_clock::now();
    // Counts the pauses asked for, not those slept, so the loop also ends when `pause` returns
    // early; the clock covers the time that the reads themselves take.
    milliseconds paused{0};
    milliseconds next{10};
    std::optional<ReadError> first;
    bool steady = true;
    for (;;) {
        ReadError failure;
        // Bytes that agreed twice are final: if they do not decode, the file itself is at fault
        // and the package is not read again.
        if (const auto bytes = readOneSave(packagePath, &failure))
            return decodePackage(*bytes, error);
        // The other kinds, Refused and TooLarge, pass this block by and are returned after the
        // first read that meets them.
        if (failure.kind == ReadError::Kind::Changing) {
            if (!first)
                first = failure;
            // Stays true only while each failure names the same file for the same reason as the
            // first; once false it remains so. A file that is missing once and present at the next
            // read therefore counts as a sign of a save.
            steady = steady && failure.reason != changedWhileRead && failure.fileName == first->fileName &&
                     failure.reason == first->reason;
            const bool timeUp = paused >= rereadFor || std::chrono::steady_clock::now() - started >= rereadFor;
            if (!timeUp) {
                if (pause)
                    pause(next);
                else
                    std::this_thread::sleep_for(next);
                paused += next;
                // Each wait grows by half in whole milliseconds: 10, 15, 22, 33, 49, 73, 109, 163,
                // 244, and from then on 250. A short save is noticed quickly, and a long one does
                // not cause constant reading.
                next = std::min(next * 3 / 2, milliseconds(250));
                continue;
            }
            // A file missing at every read is missing, not being replaced.
            if (steady)
                failure.kind = ReadError::Kind::Refused;
            else
                failure = ReadError{QFileInfo(packagePath).fileName(), changedWhileRead, ReadError::Kind::Changing};
        }
        if (error)
            *error = failure;
        return std::nullopt;
    }
}

} // namespace project
