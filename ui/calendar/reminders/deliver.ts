// A due reminder goes out as an event notice: to the desktop when the settings and the shell
// allow, else onto the window's own stack.
import type { Event, Settings } from '../../model/types';
import { languageOfSettings } from '../../notices/notice';
import { routeNotice, shellNoticeServices, type NoticeServices } from '../../notices/route';
import type { Reminder } from './engine';
import { reminderNotice } from './notice';

export function reminderDelivery(services: NoticeServices = shellNoticeServices) {
  return (reminder: Reminder, event: Event, settings: Settings): void => {
    const notice = reminderNotice(reminder, event, settings, languageOfSettings(settings));
    void routeNotice(notice, settings, services).then((answer) => {
      if (answer !== 'desktop') services.stack.push(notice, notice.notice.stack);
    });
  };
}
