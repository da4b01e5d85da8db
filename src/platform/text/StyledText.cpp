#include "platform/text/StyledText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// The part of [location, location + length) that lies inside a text of `size` units.
std::pair<qsizetype, qsizetype> clipped(qsizetype location, qsizetype length, qsizetype size)
{
    const qsizetype end = length > 0 && location > std::numeric_limits<qsizetype>::max() - length
                              ? size
                              : location + std::max<qsizetype>(length, 0);
    return {std::clamp<qsizetype>(location, 0, size),
            std::clamp<qsizetype>(end, std::clamp<qsizetype>(location, 0, size), size)};
}
} // namespace

StyledText::StyledText(const QString &text, const Attributes &attributes) : m_text(text)
{
    if (!m_text.isEmpty())
        m_runs.push_back({m_text.size(), attributes});
}

void StyledText::splitAt(qsizetype index)
{
    qsizetype start = 0;
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        if (index == start)
            return;
        if (index < start + it->length) {
            Run tail{start + it->length - index, it->attributes};
            it->length = index - start;
            m_runs.insert(it + 1, std::move(tail));
            return;
        }
        start += it->length;
    }
}

void StyledText::merge()
{
    std::vector<Run> merged;
    merged.reserve(m_runs.size());
    for (Run &r : m_runs) {
        if (r.length <= 0)
            continue;
        if (!merged.empty() && merged.back().attributes == r.attributes)
            merged.back().length += r.length;
        else
            merged.push_back(std::move(r));
    }
    m_runs = std::move(merged);
}

template <typename Edit> void StyledText::editRange(qsizetype location, qsizetype length, Edit edit)
{
    const auto [begin, end] = clipped(location, length, m_text.size());
    if (begin == end)
        return;
    splitAt(begin);
    splitAt(end);
    qsizetype start = 0;
    for (Run &r : m_runs) {
        if (start >= begin && start < end)
            edit(r.attributes);
        start += r.length;
    }
    merge();
}

void StyledText::setAttributes(const Attributes &attributes, qsizetype location, qsizetype length)
{
    editRange(location, length, [&](Attributes &a) { a = attributes; });
}

void StyledText::addAttribute(const QString &name, const QVariant &value, qsizetype location, qsizetype length)
{
    editRange(location, length, [&](Attributes &a) { a.insert(name, value); });
}

void StyledText::removeAttribute(const QString &name, qsizetype location, qsizetype length)
{
    editRange(location, length, [&](Attributes &a) { a.remove(name); });
}

void StyledText::replaceCharacters(qsizetype location, qsizetype length, const QString &text)
{
    const auto [begin, end] = clipped(location, length, m_text.size());
    // Replacing characters: those of the first replaced one; inserting: those before, or after at the start.
    Attributes inherited;
    if (end > begin)
        inherited = attributesAt(begin);
    else if (begin > 0)
        inherited = attributesAt(begin - 1);
    else
        inherited = attributesAt(0);
    splitAt(begin);
    splitAt(end);
    std::vector<Run> runs;
    qsizetype start = 0;
    bool inserted = false;
    for (Run &r : m_runs) {
        if (start >= begin && !inserted) {
            runs.push_back({text.size(), inherited});
            inserted = true;
        }
        const qsizetype runStart = start;
        start += r.length;
        if (runStart < begin || runStart >= end)
            runs.push_back(std::move(r));
    }
    if (!inserted)
        runs.push_back({text.size(), inherited});
    m_runs = std::move(runs);
    m_text.replace(begin, end - begin, text);
    merge();
}

void StyledText::append(const StyledText &other)
{
    m_text += other.m_text;
    auto from = other.m_runs.begin();
    // Only the seam can join two runs: the others already differ from their neighbours.
    if (from != other.m_runs.end() && !m_runs.empty() && m_runs.back().attributes == from->attributes) {
        m_runs.back().length += from->length;
        ++from;
    }
    m_runs.insert(m_runs.end(), from, other.m_runs.end());
}

StyledText::Attributes StyledText::attributesAt(qsizetype index, qsizetype *runStart, qsizetype *runLength) const
{
    qsizetype start = 0;
    for (const Run &r : m_runs) {
        if (index >= start && index < start + r.length) {
            if (runStart)
                *runStart = start;
            if (runLength)
                *runLength = r.length;
            return r.attributes;
        }
        start += r.length;
    }
    if (runStart)
        *runStart = 0;
    if (runLength)
        *runLength = 0;
    return {};
}

QVariant StyledText::attribute(const QString &name, qsizetype index) const
{
    return attributesAt(index).value(name);
}

bool operator==(const StyledText &a, const StyledText &b)
{
    if (a.m_text != b.m_text || a.m_runs.size() != b.m_runs.size())
        return false;
    for (std::size_t i = 0; i < a.m_runs.size(); ++i)
        if (a.m_runs[i].length != b.m_runs[i].length || a.m_runs[i].attributes != b.m_runs[i].attributes)
            return false;
    return true;
}
