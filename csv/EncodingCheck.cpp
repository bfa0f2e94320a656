#include "csv/EncodingCheck.h"

#include <cstring>

namespace {

// The allowed range of the first continuation byte after a lead byte, and how
// many continuation bytes follow; Need 0 marks a byte that cannot lead.
struct TLead
{
    std::uint8_t Need;
    std::uint8_t Low;
    std::uint8_t High;
};

constexpr TLead LeadOf(std::uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1, 0x80, 0xBF};
    if (lead == 0xE0)
        return {2, 0xA0, 0xBF}; // overlong below U+0800
    if (lead == 0xED)
        return {2, 0x80, 0x9F}; // surrogates
    if (lead >= 0xE1 && lead <= 0xEF)
        return {2, 0x80, 0xBF};
    if (lead == 0xF0)
        return {3, 0x90, 0xBF}; // overlong below U+10000
    if (lead >= 0xF1 && lead <= 0xF3)
        return {3, 0x80, 0xBF};
    if (lead == 0xF4)
        return {3, 0x80, 0x8F}; // above U+10FFFF
    return {0, 0, 0};           // a continuation byte without a lead, C0, C1 or F5..FF
}

bool IsContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

qint64 TUtf8Check::Feed(const char* bytes, qsizetype count)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes);
    const qint64 base = FOffset;
    FOffset += count;
    qsizetype i = 0;
    // The continuation bytes of a sequence whose lead came earlier; false at one that does not fit.
    const auto finishSequence = [&] {
        while (FNeed > 0 && i < count) {
            if (data[i] < FLow || data[i] > FHigh)
                return false;
            FLow = 0x80;
            FHigh = 0xBF;
            --FNeed;
            ++i;
        }
        return true;
    };
    // A sequence begun in the block before.
    if (!finishSequence())
        return base + i;
    while (i < count) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= count) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i == count)
            break;
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const TLead rule = LeadOf(lead);
        if (rule.Need == 0)
            return base + i;
        if (i + rule.Need < count) {
            // The whole sequence is in this block.
            if (data[i + 1] < rule.Low || data[i + 1] > rule.High)
                return base + i + 1;
            for (int k = 2; k <= rule.Need; ++k) {
                if (!IsContinuation(data[i + k]))
                    return base + i + k;
            }
            i += rule.Need + 1;
            continue;
        }
        FNeed = rule.Need;
        FLow = rule.Low;
        FHigh = rule.High;
        ++i;
        if (!finishSequence())
            return base + i;
    }
    return -1;
}

qint64 TUtf16Check::Feed(const char* bytes, qsizetype count)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes);
    const qint64 base = FOffset;
    FOffset += count;
    qsizetype i = 0;
    while (i < count) {
        qint64 start = base + i;
        std::uint16_t unit;
        if (FHaveLowByte) {
            // The unit began with the last byte of the block before.
            unit = std::uint16_t(FLowByte | (data[i] << 8));
            start = base - 1;
            FHaveLowByte = false;
            i += 1;
        } else if (i + 1 < count) {
            unit = std::uint16_t(data[i] | (data[i + 1] << 8));
            i += 2;
        } else {
            FHaveLowByte = true;
            FLowByte = data[i];
            break;
        }
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (FPendingHigh) {
            if (!low)
                return FHighOffset;
            FPendingHigh = false;
        } else if (high) {
            FPendingHigh = true;
            FHighOffset = start;
        } else if (low) {
            return start;
        }
    }
    return -1;
}
