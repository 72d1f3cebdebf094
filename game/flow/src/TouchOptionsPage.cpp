/*
 * Spreads a list of option choices over a fixed number of panel rows, one page at a time. Bind has
 * to find the widgets first; Show then takes a list, Turn changes the page and Step passes a
 * change on to the choice in a row. The list and the page number are the state, and Refresh
 * redraws the panel from them.
 */
#include "game/flow/TouchOptionsPage.h"

#include "engine/core/Transform.h"
#include "engine/io/Log.h"

#include <algorithm>

namespace game {

namespace {

engine::GameObject* Child(engine::GameObject& root, const std::string& path) {
    engine::Transform* t = root.GetTransform().Find(path);
    return t ? &t->GetGameObject() : nullptr;
}

engine::ui::Text* TextAt(engine::GameObject& root, const std::string& path) {
    engine::GameObject* object = Child(root, path);
    return object ? object->GetComponent<engine::ui::Text>() : nullptr;
}

} // namespace

// Only the rows are required. The title, page number, arrows and accessibility button may be
// absent, since Refresh tests each before use. If one row is incomplete, all are dropped, so no
// half-bound panel is filled.
bool TouchOptionsPage::Bind(engine::GameObject& panel) {
    m_panel = &panel;
    m_title = TextAt(panel, "Title");
    m_pageText = TextAt(panel, "Page");
    m_previous = Child(panel, "Previous");
    m_next = Child(panel, "Next");
    m_accessibility = Child(panel, "Accessibility");
    m_rows.clear();
    for (int i = 0; i < k_RowsPerPage; ++i) {
        // Row 0 is looked up as "Row0", with its texts at "Row0/Name" and "Row0/Value".
        const std::string row = "Row" + std::to_string(i);
        engine::GameObject* object = Child(panel, row);
        engine::ui::Text* name = TextAt(panel, row + "/Name");
        engine::ui::Text* value = TextAt(panel, row + "/Value");
        if (!object || !name || !value) {
            engine::io::LogError("DesktopMenus: the touch options panel has no " + row +
                                 " with a Name and a Value");
            m_rows.clear();
            return false;
        }
        m_rows.push_back({object, name, value});
    }
    return true;
}

int TouchOptionsPage::PageCount() const {
    // Rounds up: with six rows a page, 13 choices give (13 + 5) / 6 = 3 pages. An empty list still
    // counts as one page, which keeps the upper bound in Turn from falling below 0.
    return std::max(1, static_cast<int>((m_choices.size() + k_RowsPerPage - 1) / k_RowsPerPage));
}

// Null means the row has no choice, as on a short last page. With six rows, row 3 of page 2 is
// choice 15. The pointer leads into m_choices and holds only until Show replaces the list.
const TouchOptionsPage::Choice* TouchOptionsPage::At(int row) const {
    if (row < 0 || row >= k_RowsPerPage)
        return nullptr;
    const size_t index = static_cast<size_t>(m_page * k_RowsPerPage + row);
    return index < m_choices.size() ? &m_choices[index] : nullptr;
}

void TouchOptionsPage::Show(std::vector<Choice> choices, std::string title, bool accessibilityButton) {
    m_choices = std::move(choices);
    m_titleText = std::move(title);
    m_accessibilityButton = accessibilityButton;
    // Back to the first page, since the old page number could lie past the end of a shorter list.
    m_page = 0;
    Refresh();
}

bool TouchOptionsPage::Step(int row, int step) {
    const Choice* choice = At(row);
    if (!choice)
        return false;
    // Only the choice's own callback runs here; the row's text is rewritten at the next Refresh.
    choice->step(step);
    return true;
}

void TouchOptionsPage::Turn(int pages) {
    // Turning stops at the first and last page and does not wrap round.
    m_page = std::clamp(m_page + pages, 0, PageCount() - 1);
    Refresh();
}

void TouchOptionsPage::Refresh() {
    if (engine::ui::Text* title = m_title.Get())
        title->text = m_titleText;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        const Choice* choice = At(i);
        Row& row = m_rows[static_cast<size_t>(i)];
        if (engine::GameObject* object = row.object.Get())
            object->SetActive(choice != nullptr);
        if (!choice)
            continue;
        // Texts that have not changed are not assigned again, so repeated calls leave those
        // widgets alone.
        if (engine::ui::Text* name = row.name.Get(); name && name->text != choice->name)
            name->text = choice->name;
        if (engine::ui::Text* value = row.value.Get())
            if (std::string now = choice->value(); value->text != now)
                value->text = std::move(now);
    }
    const int pages = PageCount();
    // Pages count from 0 inside and from 1 on screen: page 0 of 3 reads "1/3".
    if (engine::ui::Text* page = m_pageText.Get())
        page->text = std::to_string(m_page + 1) + "/" + std::to_string(pages);
    // Arrows that would go nowhere are not shown, so a finger cannot land on a dead one.
    if (engine::GameObject* previous = m_previous.Get())
        previous->SetActive(m_page > 0);
    if (engine::GameObject* next = m_next.Get())
        next->SetActive(m_page + 1 < pages);
    if (engine::GameObject* access = m_accessibility.Get())
        access->SetActive(m_accessibilityButton);
}

} // namespace game
