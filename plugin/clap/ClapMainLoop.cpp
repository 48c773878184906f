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
        stopWatch();
        stopFollowUp();
        stopEditorLoop();
    }

    void ClapMainLoop::connect()
    {
        if (host.get_extension == nullptr)
            return;

        const auto* timers = static_cast<const clap_host_timer_support*> (host.get_extension (&host, clapExtTimerSupport));
        const auto* descriptors = static_cast<const clap_host_posix_fd_support*> (host.get_extension (&host, clapExtPosixFdSupport));

        if (timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr)
            hostTimers = timers;

       #if JUCE_LINUX || JUCE_BSD
        if (descriptors != nullptr && descriptors->register_fd != nullptr && descriptors->unregister_fd != nullptr)
            hostDescriptors = descriptors;
       #else
        juce::ignoreUnused (descriptors);   // the host's own message loop serves JUCE there
       #endif
    }

    bool ClapMainLoop::registerTimer (uint32_t periodMs, clap_id& id)
    {
        clap_id newId = clapInvalidId;

        if (id != clapInvalidId || hostTimers == nullptr || ! hostTimers->register_timer (&host, periodMs, &newId)
            || newId == clapInvalidId)
            return id != clapInvalidId;

        id = newId;
        return true;
    }

    void ClapMainLoop::unregisterTimer (clap_id& id)
    {
        if (id != clapInvalidId && hostTimers != nullptr)
            hostTimers->unregister_timer (&host, id);

        id = clapInvalidId;
    }

    bool ClapMainLoop::startEditorLoop()
    {
        editorLoopWanted = true;
        syncDescriptors();

        // Where the host watches JUCE's descriptors, each of JUCE's messages, timers and window
        // events wakes it on its own: the timer only backs them up, at a slower pace (at 16 ms it
        // alone would wake the host 60 times a second).
        registerTimer (registeredFds.empty() ? editorPeriodMs : editorBackupPeriodMs, editorTimer);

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
        unregisterTimer (editorTimer);

        for (auto fd : registeredFds)
            hostDescriptors->unregister_fd (&host, fd);

        registeredFds.clear();
        syncedGeneration = -1;

        if (loopAnnounced)
        {
            loopAnnounced = false;
            session.hostLoopStopped();
        }
    }

    bool ClapMainLoop::startFollowUp()
    {
        return registerTimer (followUpPeriodMs, followUpTimer);
    }

    void ClapMainLoop::stopFollowUp()
    {
        unregisterTimer (followUpTimer);
    }

    bool ClapMainLoop::startWatch()
    {
        return registerTimer (watchPeriodMs, watchTimer);
    }

    void ClapMainLoop::stopWatch()
    {
        unregisterTimer (watchTimer);
    }

    bool ClapMainLoop::isOwnTimer (clap_id id) const noexcept
    {
        return id != clapInvalidId && (id == editorTimer || id == followUpTimer || id == watchTimer);
    }

    bool ClapMainLoop::isOwnDescriptor (int fd) const noexcept
    {
        return std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end();
    }

    void ClapMainLoop::syncDescriptors()
    {
        // The descriptors belong to the editor's loop: none are watched without an editor.
        if (! editorLoopWanted || hostDescriptors == nullptr || session.descriptorsGeneration() == syncedGeneration)
            return;

        syncedGeneration = session.descriptorsGeneration();
        const auto current = session.descriptors();

        for (auto it = registeredFds.begin(); it != registeredFds.end();)
        {
            if (std::find (current.begin(), current.end(), *it) == current.end())
            {
                hostDescriptors->unregister_fd (&host, *it);
                it = registeredFds.erase (it);
            }
            else
            {
                ++it;
            }
        }

        for (auto fd : current)
            if (! isOwnDescriptor (fd) && hostDescriptors->register_fd (&host, fd, CLAP_POSIX_FD_READ))
                registeredFds.push_back (fd);
    }
}
