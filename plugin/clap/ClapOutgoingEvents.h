#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

#include <array>
#include <mutex>

namespace tembra::clap
{
    /** Parameter events from the plug-in to the host (gestures and values the editor makes),
        queued on the message thread and handed to the host's output list by process or flush. */
    class ClapOutgoingEvents
    {
    public:
        /** Queues one event; type is CLAP_EVENT_PARAM_VALUE or a gesture type. Any thread but the
            audio thread. False when the queue is full (the event is dropped). */
        bool push (uint16_t type, clap_id id, double value = 0.0);

        /** Pushes the queued events to the host in order until the list refuses one, which then
            stays queued. No allocation, no lock: safe on the audio thread. */
        void deliver (const clap_output_events* out) noexcept;

        bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

    private:
        struct Item
        {
            uint16_t type = 0;
            clap_id id = clapInvalidId;
            double value = 0.0;
        };

        static constexpr int capacity = 1024;

        std::mutex producerLock;   // producers only; the consumer never takes it
        juce::AbstractFifo fifo { capacity };
        std::array<Item, capacity> items;
    };
}
