#pragma once
// How wide sizing a column to its texts makes it: the grid object and the
// report viewer share the rule.

class QFontMetrics;

// The widest a column is sized to fit its texts, in pixels, in a view of
// the given width: half of it, and in a narrow view (or none, width 0) the
// room of 20 Chinese characters of the font. One very long text would
// otherwise push every other column out of sight. A header wider than that
// is still shown whole.
int AutoSizeWidthCap(const QFontMetrics& fm, int viewWidth);
