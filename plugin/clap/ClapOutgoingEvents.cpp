/*
 * Queues parameter events from any thread into a fixed ring of items and hands them to the host's
 * output event list. push serialises writers with a mutex, while deliver takes no lock and relies
 * on the FIFO's read side alone.
 */
#include "plugin/clap/ClapOutgoingEvents.h"

namespace tembra::clap
{
    bool ClapOutgoingEvents::push (uint16_t type, clap_id id, double value)
    {
        const std::lock_guard<std::mutex> lock (producerLock);
        // This is a write scope of one item. When the ring is full, both block sizes are zero and
        // the event is dropped with false. Otherwise the scope publishes the slot when it ends,
        // after the item is stored.
        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;

        items[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { type, id, value };
        return true;
    }

    void ClapOutgoingEvents::deliver (const clap_output_events* out) noexcept
    {
        if (out == nullptr || out->try_push == nullptr)
            return;

        while (fifo.getNumReady() > 0)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            fifo.prepareToRead (1, start1, size1, start2, size2);

            if (size1 + size2 < 1)
                return;

            const auto& item = items[(size_t) (size1 > 0 ? start1 : start2)];
            bool pushed = false;

            // Any type other than a value change is sent as a gesture event that carries only the
            // parameter id.
            if (item.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value e {};
                e.header = { (uint32_t) sizeof (e), 0, clapCoreEventSpaceId, item.type, 0 };
                e.param_id = item.id;
                e.cookie = nullptr;
                e.note_id = -1;
                e.port_index = -1;
                e.channel = -1;
                e.key = -1;
                e.value = item.value;
                pushed = out->try_push (out, &e.header);
            }
            else
            {
                clap_event_param_gesture e {};
                e.header = { (uint32_t) sizeof (e), 0, clapCoreEventSpaceId, item.type, 0 };
                e.param_id = item.id;
                pushed = out->try_push (out, &e.header);
            }

            // An item the host refuses stays unread at the front and is retried at the next
            // delivery; later items wait behind it.
            if (! pushed)
                return;

            fifo.finishedRead (1);
        }
    }
}
