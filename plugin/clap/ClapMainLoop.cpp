/*
 * Keeps the host's timers and file descriptors for the editor's loop and the watch, and counts the
 * host's calls of them that are under way. HostCallback objects raise and lower those counts.
 * unregisterTimer and unregisterDescriptor park anything caught inside such a call on idle lists
 * instead of unregistering it. registerTimer and registerDescriptor take idle entries back first,
 * and releaseIdle unregisters the rest once no such call holds them. connect must run before any
 * start call, since until it does, no host extension is used.
 */
#include "plugin/clap/ClapMainLoop.h"

#include <algorithm>

namespace tembra::clap
{
    ClapMainLoop::ClapMainLoop (const clap_host& h, JuceSession& s)
        : host (h), session (s)
    {
    }

    ClapMainLoop::~ClapMainLoop()
    {
        // The host calls this instance no more: everything goes now.
        stopWatch();
        stopEditorLoop();
        // The counts are cleared only after the stops, which may have parked entries as idle; with
        // them at zero, releaseIdle unregisters every idle timer and descriptor.
        timerCallbacks = 0;
        descriptorCallbacks.clear();
        releaseIdle();
    }

    void ClapMainLoop::connect()
    {
        if (host.get_extension == nullptr)
            return;

        const auto* timers = static_cast<const clap_host_timer_support*> (host.get_extension (&host, clapExtTimerSupport));
        const auto* descriptors = static_cast<const clap_host_posix_fd_support*> (host.get_extension (&host, clapExtPosixFdSupport));

        // An extension is kept only when both its register and unregister entries are present.
        if (timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr)
            hostTimers = timers;

       #if JUCE_LINUX || JUCE_BSD
        if (descriptors != nullptr && descriptors->register_fd != nullptr && descriptors->unregister_fd != nullptr)
            hostDescriptors = descriptors;
       #else
        juce::ignoreUnused (descriptors);   // the host's own message loop serves JUCE there
       #endif
    }

    //==============================================================================================
    ClapMainLoop::HostCallback::HostCallback (ClapMainLoop& l, int descriptor)
        : loop (l), fd (descriptor)
    {
        // A negative fd marks a timer call. Timer calls are only counted, since any one of them
        // holds back every timer. A descriptor's call is remembered by its fd, which appears more
        // than once when calls of it nest.
        if (fd < 0)
            ++loop.timerCallbacks;
        else
            loop.descriptorCallbacks.push_back (fd);
    }

    ClapMainLoop::HostCallback::~HostCallback()
    {
        if (fd < 0)
        {
            --loop.timerCallbacks;
        }
        else
        {
            auto& calls = loop.descriptorCallbacks;
            // Only one entry is removed, so with nested calls of the same descriptor the outer
            // call's entry stays.
            const auto found = std::find (calls.begin(), calls.end(), fd);

            if (found != calls.end())
                calls.erase (found);
        }
    }

    bool ClapMainLoop::insideCallbackOf (int fd) const noexcept
    {
        return std::find (descriptorCallbacks.begin(), descriptorCallbacks.end(), fd) != descriptorCallbacks.end();
    }

    //==============================================================================================
    bool ClapMainLoop::registerTimer (uint32_t periodMs, clap_id& id)
    {
        // A timer already held is kept as it is, so starting twice registers nothing new.
        if (id != clapInvalidId)
            return true;

        // One of the same period left idle is taken up again: the host's table stays as it is.
        const auto idle = std::find_if (idleTimers.begin(), idleTimers.end(), [periodMs] (const IdleTimer& t) { return t.periodMs == periodMs; });

        if (idle != idleTimers.end())
        {
            id = idle->id;
            idleTimers.erase (idle);
            return true;
        }

        clap_id newId = clapInvalidId;

        // A host that answers true but leaves the id invalid counts as a refusal.
        if (hostTimers == nullptr || ! hostTimers->register_timer (&host, periodMs, &newId) || newId == clapInvalidId)
            return false;

        id = newId;
        return true;
    }

    void ClapMainLoop::unregisterTimer (uint32_t periodMs, clap_id& id)
    {
        if (id == clapInvalidId)
            return;

        // While any timer call is under way, the timer stays with the host. It is parked with its
        // period, so a later registerTimer for that period reuses it.
        if (timerCallbacks > 0)
            idleTimers.push_back ({ id, periodMs });
        else if (hostTimers != nullptr)
            hostTimers->unregister_timer (&host, id);

        // The caller's id is invalid either way, so isOwnTimer no longer matches it even while it
        // sits idle.
        id = clapInvalidId;
    }

    bool ClapMainLoop::registerDescriptor (int fd)
    {
        if (isOwnDescriptor (fd))
            return true;

        const auto idle = std::find (idleFds.begin(), idleFds.end(), fd);

        // An idle descriptor is still registered with the host, so it is taken back without
        // calling the host.
        if (idle != idleFds.end())
            idleFds.erase (idle);
        else if (hostDescriptors == nullptr || ! hostDescriptors->register_fd (&host, fd, CLAP_POSIX_FD_READ))
            return false;

        registeredFds.push_back (fd);
        return true;
    }

    void ClapMainLoop::unregisterDescriptor (int fd)
    {
        const auto found = std::find (registeredFds.begin(), registeredFds.end(), fd);

        // Only descriptors in use are unregistered; an unknown or already idle fd is ignored.
        if (found == registeredFds.end())
            return;

        registeredFds.erase (found);

        // Only the descriptor's own call holds it back; calls of other descriptors or of timers do
        // not.
        if (insideCallbackOf (fd))
            idleFds.push_back (fd);
        else
            hostDescriptors->unregister_fd (&host, fd);
    }

    void ClapMainLoop::releaseIdle()
    {
        // Idle timers wait for every timer call to end, while each idle descriptor waits only for
        // its own calls.
        if (timerCallbacks == 0)
        {
            for (const auto& t : idleTimers)
                hostTimers->unregister_timer (&host, t.id);

            idleTimers.clear();
        }

        for (auto it = idleFds.begin(); it != idleFds.end();)
        {
            if (insideCallbackOf (*it))
            {
                ++it;
            }
            else
            {
                hostDescriptors->unregister_fd (&host, *it);
                it = idleFds.erase (it);
            }
        }
    }

    //==============================================================================================
    bool ClapMainLoop::startEditorLoop()
    {
        editorLoopWanted = true;
        syncDescriptors();

        // Where the host watches JUCE's descriptors, each of JUCE's messages, timers and window
        // events wakes it on its own: the timer only backs them up, at a slower pace (at 16 ms it
        // alone would wake the host 60 times a second).
        if (editorTimer == clapInvalidId)
            editorTimerPeriodMs = registeredFds.empty() ? editorPeriodMs : editorBackupPeriodMs;

        registerTimer (editorTimerPeriodMs, editorTimer);

        // The session is told once per run of the loop; loopAnnounced keeps a second start from
        // telling it again.
        if (editorLoopRuns() && ! loopAnnounced)
        {
            loopAnnounced = true;
            session.hostLoopStarted();
        }

        return editorLoopRuns();
    }

    void ClapMainLoop::stopEditorLoop()
    {
        editorLoopWanted = false;
        unregisterTimer (editorTimerPeriodMs, editorTimer);

        // Iterates over a copy, since unregisterDescriptor erases from registeredFds.
        for (auto fd : std::vector<int> (registeredFds))
            unregisterDescriptor (fd);

        // Resetting the generation makes the next start sync JUCE's descriptors again, even if
        // their set has not changed.
        syncedGeneration = -1;

        if (loopAnnounced)
        {
            loopAnnounced = false;
            session.hostLoopStopped();
        }
    }

    bool ClapMainLoop::startWatch()
    {
        return registerTimer (watchPeriodMs, watchTimer);
    }

    void ClapMainLoop::stopWatch()
    {
        unregisterTimer (watchPeriodMs, watchTimer);
    }

    bool ClapMainLoop::isOwnTimer (clap_id id) const noexcept
    {
        return id != clapInvalidId && (id == editorTimer || id == watchTimer);
    }

    bool ClapMainLoop::isOwnDescriptor (int fd) const noexcept
    {
        return std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end();
    }

    bool ClapMainLoop::isIdleDescriptor (int fd) const noexcept
    {
        return std::find (idleFds.begin(), idleFds.end(), fd) != idleFds.end();
    }

    void ClapMainLoop::syncDescriptors()
    {
        // The descriptors belong to the editor's loop: none are watched without an editor.
        if (! editorLoopWanted || hostDescriptors == nullptr || session.descriptorsGeneration() == syncedGeneration)
            return;

        // The generation is stored before syncing, so a descriptor the host refuses is not tried
        // again until JUCE's set changes.
        syncedGeneration = session.descriptorsGeneration();
        const auto current = session.descriptors();

        // Descriptors JUCE no longer has go first; the current set is added after them, and
        // registerDescriptor skips any already held.
        for (auto fd : std::vector<int> (registeredFds))
            if (std::find (current.begin(), current.end(), fd) == current.end())
                unregisterDescriptor (fd);

        for (auto fd : current)
            registerDescriptor (fd);
    }
}
