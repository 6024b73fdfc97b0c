// The in-app host of the main window: the notices nothing outside the page showed, drawn in
// the corner the settings name, with their sound when a new one comes to the front.
import { useEffect, useRef } from 'react';
import { useStore } from 'zustand';
import type { Settings } from '../model/types';
import { mailStore, useMailStore } from '../store/port';
import { waxColor } from '../theme/palette';
import { InvitationStack, type InvitationItem } from './cards/InvitationCard';
import { NoticeStack } from './cards/NoticeStack';
import { invitationLabels, noticeLabels, nowLabel } from './labels';
import type { Notice } from './notice';
import { noticeStore } from './noticeStore';
import { playNoticeSound, unlockNoticeAudio } from './sound';

export interface InAppActions {
  openMessage(id: string): void;
  openInbox(): void;
  openEvent(eventId: string, occurrenceStart: string): void;
  snoozeReminder(key: string): void;
  dismissReminder(key: string): void;
}

const storeActions: InAppActions = {
  openMessage(id) {
    const s = mailStore.getState();
    s.setPage('mail');
    s.setFolder('inbox');
    s.open(id);
  },
  openInbox() {
    const s = mailStore.getState();
    s.setPage('mail');
    s.setView('desk');
    s.setFolder('inbox');
  },
  openEvent(eventId, occurrenceStart) {
    mailStore.setState({ page: 'calendar', calendarFocus: { eventId, occurrenceStart, nonce: Date.now() } });
  },
  snoozeReminder(key) {
    mailStore.getState().actOnNotice(key, 'snooze');
  },
  dismissReminder(key) {
    mailStore.getState().actOnNotice(key, 'dismiss');
  },
};

/** The invitation card's form of an event notice. */
export function invitationItemOf(notice: Notice, now = new Date()): InvitationItem {
  const c = notice.content;
  const start = c.eventStart ?? c.occurrenceStart ?? now.toISOString();
  return {
    duration: notice.notice.duration,
    content: {
      key: c.key,
      title: c.subject,
      start,
      end: c.eventEnd ?? c.occurrenceEnd ?? start,
      allDay: !!c.eventAllDay,
      place: c.eventPlace,
      detail: c.eventDetail,
      icon: c.eventIcon,
      art: c.eventArt ?? 'event',
      when: c.when,
      reminderKey: c.reminderKey,
      eventId: c.eventId,
      occurrenceStart: c.occurrenceStart,
    },
  };
}

/** At the first press in the page, a little later and when idle, the audio may start. */
function useAudioUnlock() {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const unlock = () => {
      remove();
      timer = setTimeout(() => {
        const idle = (window as unknown as { requestIdleCallback?: (cb: () => void, o: { timeout: number }) => void }).requestIdleCallback;
        if (idle) idle(unlockNoticeAudio, { timeout: 2_000 });
        else unlockNoticeAudio();
      }, 900);
    };
    const remove = () => {
      window.removeEventListener('pointerdown', unlock, true);
      window.removeEventListener('keydown', unlock, true);
    };
    window.addEventListener('pointerdown', unlock, true);
    window.addEventListener('keydown', unlock, true);
    return () => {
      remove();
      if (timer) clearTimeout(timer);
    };
  }, []);
}

export function InAppNoticesView({ settings, actions }: { settings: Settings; actions: InAppActions }) {
  const notices = useStore(noticeStore, (s) => s.notices);
  const front = notices[0]?.content.key;
  const seenFront = useRef<string | undefined>(front);
  useEffect(() => {
    if (!front || front === seenFront.current) return;
    seenFront.current = front;
    const notice = notices[0];
    playNoticeSound(notice.notice.sound, notice.notice.volume);
  }, [front, notices]);

  const language = settings.language;
  const drop = (key: string) => noticeStore.getState().dismiss(key);
  const mail = notices.filter((n) => n.content.kind !== 'event');
  const events = notices.filter((n) => n.content.kind === 'event').map((n) => invitationItemOf(n));
  const byKey = (key: string) => notices.find((n) => n.content.key === key);
  const reminderOf = (item: InvitationItem) => item.content.reminderKey ?? item.content.key;
  return (
    <>
      <NoticeStack
        notices={mail}
        placement={settings.notifyPlacement}
        labels={noticeLabels(language)}
        nowLabel={nowLabel(language)}
        onOpen={(notice) => {
          drop(notice.content.key);
          if (notice.content.kind === 'summary' || !notice.content.messageId) actions.openInbox();
          else actions.openMessage(notice.content.messageId);
        }}
        onDismiss={(notice) => drop(notice.content.key)}
        onExpire={(notice) => drop(notice.content.key)}
      />
      {events.length ? (
        <InvitationStack
          items={events}
          placement={settings.notifyPlacement}
          labels={invitationLabels(language)}
          language={language}
          weekStart={settings.calendarWeekStart === 0 ? 0 : 1}
          wax={waxColor(settings.notifyWax, settings.palette)}
          onOpen={(item) => {
            drop(item.content.key);
            const notice = byKey(item.content.key);
            const eventId = notice?.content.eventId ?? item.content.eventId;
            if (eventId) actions.openEvent(eventId, item.content.occurrenceStart ?? item.content.start);
          }}
          onSnooze={(item) => {
            actions.snoozeReminder(reminderOf(item));
            drop(item.content.key);
          }}
          onDiscard={(item) => {
            actions.dismissReminder(reminderOf(item));
            drop(item.content.key);
          }}
          onClose={(item) => drop(item.content.key)}
        />
      ) : null}
    </>
  );
}

/** Mounted once in the main window; draws nothing until the settings are loaded. */
export function InAppNotices({ actions = storeActions }: { actions?: InAppActions }) {
  const settings = useMailStore((s) => s.mailbox?.settings ?? null);
  useAudioUnlock();
  if (!settings) return null;
  return <InAppNoticesView settings={settings} actions={actions} />;
}
