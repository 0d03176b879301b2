/*
 * offer applies a context at once when the Pace admits its arrival and otherwise holds it; poll
 * applies the held one once due.
 */
#include "hardware/RadioContextPacer.h"

#include <utility>

RadioContextPacer::RadioContextPacer(Apply apply, SteadyClockMs clock)
    : m_apply(std::move(apply)), m_clock(std::move(clock))
{
}

void RadioContextPacer::offer(const remote_rf_context& context)
{
    if (m_pace.arrive(m_clock()))
        m_apply(context);
    else
        m_held = context;
}

void RadioContextPacer::poll()
{
    if (m_pace.isHolding() && m_pace.takeDue(m_clock()))
        m_apply(m_held);
}
