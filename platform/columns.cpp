#include "columns.h"

namespace {

// The wide and fullwidth blocks that hold what GBK has of them: Hangul
// Jamo, CJK radicals to Yi, Hangul syllables, CJK compatibility forms and
// the fullwidth forms.
bool is_wide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6);
}

}  // namespace

char32_t second_column_filler(char32_t cp) {
    if (is_wide(cp)) return 0;
    switch (cp) {
        case 0x2500: case 0x250C: case 0x2514: case 0x251C:
        case 0x252C: case 0x2534: case 0x253C:
            return 0x2500;  // ─ after a light piece with a right arm
        case 0x2501: case 0x250F: case 0x2517: case 0x2523:
        case 0x2533: case 0x253B: case 0x254B:
            return 0x2501;  // ━ after a heavy one
        default:
            return ' ';
    }
}
