#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Widgets.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

/// The options screen as a touch player has it: a few choices at a time, each row a finger high
/// with its two arrows, on pages turned with Previous and Next. The same panel shows the options
/// or the accessibility choices. The panel is content ("Options/Touch": "Title", "Row0".."Row4"
/// each with "Name" and "Value" texts, "Page", "Previous", "Next", "Accessibility", "Back");
/// this fills in its texts and tells which choice a row's arrow steps.
class TouchOptionsPage {
public:
    static constexpr int k_RowsPerPage = 5;

    struct Choice {
        std::string name;
        std::function<std::string()> value;
        std::function<void(int)> step;
    };

    /// Finds the panel's parts; false (one error line) when a row is missing.
    bool Bind(engine::GameObject& panel);
    engine::GameObject* Panel() const { return m_panel.Get(); }

    /// Shows `choices` from their first page under `title`; `accessibilityButton` shows the way
    /// to the accessibility choices.
    void Show(std::vector<Choice> choices, std::string title, bool accessibilityButton);
    /// Steps the choice on row `row` of the page shown; false when the row shows none.
    bool Step(int row, int step);
    /// Turns `pages` pages on (back when negative), stopping at the first and the last.
    void Turn(int pages);
    /// Writes every shown text again (after a choice changed).
    void Refresh();

    int Page() const { return m_page; }
    int PageCount() const;
    /// The choice row `row` of the page shown steps, or null.
    const Choice* At(int row) const;

private:
    struct Row {
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::ui::Text> name;
        engine::Ref<engine::ui::Text> value;
    };
    engine::Ref<engine::GameObject> m_panel;
    engine::Ref<engine::ui::Text> m_title;
    engine::Ref<engine::ui::Text> m_pageText;
    engine::Ref<engine::GameObject> m_previous;
    engine::Ref<engine::GameObject> m_next;
    engine::Ref<engine::GameObject> m_accessibility;
    std::vector<Row> m_rows;
    std::vector<Choice> m_choices;
    std::string m_titleText;
    bool m_accessibilityButton = true;
    int m_page = 0;
};

} // namespace game
