/*
 * Fills the hooks through which other parts of the program reach the QSO windows, groups and
 * messages without including their headers. Each hook is a small function that calls its target
 * only when used, so registering opens no window. Changes of QSOs are passed on to the round
 * window, and the shared state is released at the end of the process.
 */
#include "qso/ui/qso_services.h"

#include "core/base/process_exit.h"
#include "core/db/data_module.h"
#include "core/seams/qso_seam.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "platform/dataset/dataset.h"
#include "platform/messages/window_messages.h"
#include "qso/callbook.h"
#include "qso/cw_program_link.h"
#include "qso/qsl_manager_sources.h"
#include "qso/qso_groups.h"
#include "qso/ui/callbook_options_dialog.h"
#include "qso/ui/callbook_windows.h"
#include "qso/ui/own_station_dialog.h"
#include "qso/ui/qsl_index_progress.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_round_window.h"

void RegisterQsoServices()
{
    QsoSeam().EditOwnStationConditions = [] { EditOwnStationConditions(); };
    QsoSeam().OpenQSOEntryWindow = [](const QString &configName) { OpenQSOEntryWindow(configName); };
    QsoSeam().ShowQSORoundWindow = [] { ShowQSORoundWindow(); };
    QsoSeam().ShowCallBookOptions = [] { return ShowCallBookOptions(); };
    QsoSeam().OpenCallBookWindow = [](const QString &settingsName) { OpenCallBookWindow(settingsName); };
    QsoSeam().OpenCallBookView = [] { OpenCallBookView(); };
    // Every call makes a new form, owned by the caller.
    QSLManagerState().MakeIndexProgress = [] { return std::make_unique<TQSLMCreateIXForm>(); };
    QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
    QSOGroupMessageSender() = [](QObject *listener, qint32 groupId) {
        tnk::messages::send(listener, MsgQSOGroupChanged, 0, groupId);
    };
    ControlDataSourceEditHook() = [](QObject *dataSource) { tnk::dataset::EditDataSource(dataSource); };
    // The round window marks the stations whose QSO was saved as active.
    ConnectQSOsChanged(QStringLiteral("QSO round"), [](int kind, qint32 qsoNr) {
        // Looked up at each change, because the window may have been closed or reopened since
        // registration; without one the change is ignored.
        if (TRoundQSO *window = RoundWindow())
            window->Round().HandleQSOChanged(quint32(kind), qsoNr);
    });
    // the callbooks (with their readers and libraries) go before core's objects
    AtProcessEnd([] {
        SetCWProgramLink(nullptr);
        ResetQSOGroups();
        ResetQSLManagerState();
        ResetCallBookState();
    });
}
