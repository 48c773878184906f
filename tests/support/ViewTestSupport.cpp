/*
 * Test rigs for views. RepaintCounter counts a component's repaint requests by sitting in its
 * cached-image slot. ViewRig drives parameters and the controller. PopupHostComponent holds one
 * popup over the product background.
 */
#include "support/ViewTestSupport.h"

namespace tembra::test
{
    RepaintCounter& RepaintCounter::install (juce::Component& component)
    {
        // The component takes ownership of the counter, so the returned reference lives as long as
        // the component keeps it.
        auto* counter = new RepaintCounter (component);
        component.setCachedComponentImage (counter);
        // Zeroed after installing, so any invalidation caused by the installation itself does not
        // appear in the first take().
        counter->count = 0;
        return *counter;
    }

    int RepaintCounter::take()
    {
        areas.clear();
        return std::exchange (count, 0);
    }

    void RepaintCounter::paint (juce::Graphics& g)
    {
        // Paints the component directly with no stored image, so every repaint reaches its paint.
        component.paint (g);
    }

    bool RepaintCounter::invalidateAll()
    {
        ++count;
        lastArea = component.getLocalBounds();
        areas.push_back (lastArea);
        // Returning true lets the repaint go on as it would without the counter.
        return true;
    }

    bool RepaintCounter::invalidate (const juce::Rectangle<int>& area)
    {
        ++count;
        lastArea = area;
        areas.push_back (area);
        return true;
    }

    //==============================================================================
    ViewRig::ViewRig() = default;

    void ViewRig::set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float ViewRig::get (const char* id) const
    {
        return controller.getParameterValue (id);
    }

    void ViewRig::editUnit2()
    {
        set ("dual_unit", 1.0f);
        set ("unit_link", 0.0f);
        controller.setPanelUnit (1);
    }

    //==============================================================================
    PopupHostComponent::PopupHostComponent (ViewRig& r)
        : rig (r)
    {
        setSize (960, 560);
    }

    PopupHostComponent::~PopupHostComponent() = default;

    void PopupHostComponent::show (std::unique_ptr<juce::Component> newPopup, juce::Point<int> position)
    {
        // Assigning replaces any earlier popup, which is destroyed here.
        popup = std::move (newPopup);
        addAndMakeVisible (*popup);
        popup->setTopLeftPosition (position);
    }

    void PopupHostComponent::closeAll()
    {
        ++closeCalls;
        popup.reset();
    }

    void PopupHostComponent::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff05070b));

        const auto& background = rig.assets->background (rig.controller.getCharacter(), true);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The background fills a 960 by 443 area starting at y 40, anchored at its top-left
        // corner.
        g.drawImageWithin (background, 0, 40, 960, 443, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
        ui::drawGlassPopupShadow (g, popup.get());
    }
}
