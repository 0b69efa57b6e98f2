#include "cw_link_fixture.h"

#include <memory>

void TLoopbackCWLink::SendCommand(int command)
{
    Sent << command;
    if (OnCommand)
        OnCommand(command);
}

namespace {

TLoopbackCWLink &install()
{
    auto link = std::make_unique<TLoopbackCWLink>();
    TLoopbackCWLink &ref = *link;
    SetCWProgramLink(std::move(link));
    return ref;
}

} // namespace

TLoopbackCWLinkScope::TLoopbackCWLinkScope() : link(install()) {}

TLoopbackCWLinkScope::~TLoopbackCWLinkScope()
{
    SetCWProgramLink(nullptr);
}
