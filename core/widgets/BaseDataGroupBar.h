#pragma once
// The base-data window's group bar: 34-pixel rows on two solid strips, the
// selected row dark with white text, the others light with black text, and
// the light strip filling the space below the last row.

#include "core/widgets/GroupBar.h"

class BaseDataGroupBar : public GroupBar {
public:
    static constexpr int kRowPitch = 34;

    BaseDataGroupBar() = default;

    // `canvas` is the placeholder the bar is drawn over; `buffer`, when the
    // template has one, is only hidden.
    void AttachCanvases(QWidget* canvas, QWidget* buffer = nullptr);

    void DrawItem(bool selected, const GroupBarItem& item) override;
    // With no row to draw (no index and nothing selected) it does nothing.
    int SelectItem(std::optional<int> index = std::nullopt, bool selectedLook = true) override;
    // The selected row's rectangle; all zero when none is selected.
    GroupBarRect SelectedItemRect() const;

protected:
    GroupBarRect rowRect(int index) const override;
    void afterRows(int lastTop) override;
    QBrush background() const override;

private:
    static const QImage& strip(bool selected);
};
