#include "editor/MultiClickGuard.h"

namespace tembra::ui
{
    namespace
    {
        constexpr float multiClickTolerance = 8.0f;   ///< the framework's distance for a further click

        int pressCount() noexcept
        {
            return juce::Desktop::getInstance().getMouseButtonClickCounter();
        }
    }

    void MultiClickGuard::noteTopLayerChanged() noexcept
    {
        changeClicks = pressCount();
    }

    bool MultiClickGuard::isLeftOver (int clicks) const noexcept
    {
        // The press count has moved on by one for each press since the change; a multi-click of
        // more clicks than that reaches back before it.
        return changeClicks >= 0 && clicks >= 2 && clicks > pressCount() - changeClicks;
    }

    bool MultiClickGuard::isLeftOverPress() const
    {
        const auto& source = juce::Desktop::getInstance().getMainMouseSource();
        return source.isDragging() && isLeftOver (source.getNumberOfMultipleClicks());
    }

    void MultiClickGuard::noteCaught() noexcept
    {
        caughtClicks = pressCount();
    }

    bool MultiClickGuard::wouldContinueCutClicks (juce::Point<float> screenPosition) const
    {
        // Only while the last press is the one the change cut off, or one caught since: a press
        // that reached anything else began a multi-click of its own.
        const int presses = pressCount();

        if (changeClicks < 0 || (presses != changeClicks && presses != caughtClicks))
            return false;

        const auto& source = juce::Desktop::getInstance().getMainMouseSource();
        const auto lastPress = source.getLastMouseDownTime();

        if (lastPress == juce::Time())
            return false;

        // The framework's own test for a further click: soon enough after the last press and within
        // a few pixels of it. The time of the event at hand is not to be had here: the source tells
        // whether it came more than 300 ms after that press, and the clock covers the rest of the
        // interval for a message loop that keeps up.
        const auto elapsed = (juce::Time::getCurrentTime() - lastPress).inMilliseconds();

        if (source.isLongPressOrDrag() && (elapsed < 0 || elapsed >= juce::MouseEvent::getDoubleClickTimeout()))
            return false;

        const auto pressed = source.getLastMouseDownPosition();
        return std::abs (screenPosition.x - pressed.x) < multiClickTolerance
            && std::abs (screenPosition.y - pressed.y) < multiClickTolerance;
    }
}
