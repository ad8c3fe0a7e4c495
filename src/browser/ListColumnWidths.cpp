/*
 * Divides a list's width among its columns by need. When the needs fit, each column gets its need
 * and one column gets the surplus. Otherwise, rounds of equal shares settle each column that needs
 * no more than its share, and the open columns split what is left.
 */
#include "browser/ListColumnWidths.h"

#include <algorithm>
#include <numeric>

std::vector<int> ShareListRoom(const std::vector<int>& wanted, int room, int stretchColumn) {
    std::vector<int> widths(wanted.size(), 0);
    if (wanted.empty()) return widths;
    room = std::max(room, 0);
    const int needed = std::accumulate(wanted.begin(), wanted.end(), 0);
    if (needed <= room) {
        widths = wanted;
        if (stretchColumn >= 0 && stretchColumn < int(widths.size())) widths[stretchColumn] += room - needed;
        return widths;
    }
    // Those that need less than an equal share of what is left get what they
    // need; the others share the rest.
    std::vector<bool> settled(wanted.size(), false);
    int left = room, open = int(wanted.size());
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        // The share is fixed for a whole pass. With room 300 and wants 50, 200, 200, share 100
        // settles 50. The next share, 125, settles nothing, and the 250 left becomes 125 and 125.
        const int share = left / open;
        for (std::size_t c = 0; c < wanted.size(); ++c) {
            if (settled[c] || wanted[c] > share) continue;
            widths[c] = wanted[c];
            settled[c] = true;
            left -= wanted[c];
            --open;
            changed = true;
        }
    }
    for (std::size_t c = 0; c < wanted.size() && open > 0; ++c) {
        if (settled[c]) continue;
        // Integer division gives the remainder to later columns, so the widths sum to the room
        // exactly: 101 over two columns gives 50 and 51.
        widths[c] = left / open;
        left -= widths[c];
        --open;
    }
    return widths;
}
