// The card texts in one language, from the dictionaries.
import { lookupText } from '../i18n/lookup';
import type { InvitationLabels } from './cards/InvitationCard';
import type { NoticeLabels } from './cards/NoticeCard';

export function noticeLabels(language: string): NoticeLabels {
  const t = (key: string) => lookupText(language, key);
  return {
    open: t('notify.open'),
    dismiss: t('notify.dismiss'),
    inbox: t('notify.openInbox'),
    snooze: t('notify.snooze5'),
    discard: t('notify.discard'),
    openEvent: t('notify.openEvent'),
    returning: t('notify.returning'),
  };
}

export function invitationLabels(language: string): InvitationLabels {
  const t = (key: string) => lookupText(language, key);
  return {
    eyebrow: t('invite.eyebrow'),
    place: t('invite.place'),
    detail: t('invite.detail'),
    empty: t('invite.empty'),
    open: t('notify.openEvent'),
    snooze: t('notify.snooze5'),
    discard: t('notify.discard'),
    close: t('notify.dismiss'),
    allDay: t('calendar.allDay'),
  };
}

export const nowLabel = (language: string) => lookupText(language, 'notify.now');
