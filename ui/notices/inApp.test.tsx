// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { polyfillDom } from '../components/renderViews';
import { defaultSettings } from '../model/settings';
import { message } from '../model/testkit';
import type { Settings } from '../model/types';
import { InAppNoticesView, type InAppActions } from './InAppNotices';
import { messageNotice } from './notice';
import { noticeStore } from './noticeStore';
import { summaryNotice } from './resume';
import { sampleEventNotice } from './settings/samples';

const settings: Settings = { ...defaultSettings, notifyStyle: 'stamp', notifyDuration: 0, notifyPlacement: 'top-left' };

function actions(): InAppActions & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    openMessage: (id) => void log.push(`message:${id}`),
    openInbox: () => void log.push('inbox'),
    openEvent: (id, start) => void log.push(`event:${id}@${start}`),
    snoozeReminder: (key) => void log.push(`snooze:${key}`),
    dismissReminder: (key) => void log.push(`dismiss:${key}`),
  };
}

beforeEach(() => {
  polyfillDom();
  noticeStore.getState().clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the in-app notices', () => {
  it('draws letters in the chosen corner and events as invitations, and acts on each', () => {
    const a = actions();
    const event = sampleEventNotice(settings, 'ev-test@x:10', new Date('2026-12-15T09:50:00'));
    act(() => {
      noticeStore.getState().push(messageNotice(message('m1', { subject: 'Hola' }), settings));
      noticeStore.getState().push(summaryNotice({ count: 2, senders: ['Ana'], settings, title: 'Llegaron 2 correos', preview: '', key: 'summary-1' }));
      noticeStore.getState().push(event);
    });
    const { container, getByRole, getByText } = render(<InAppNoticesView settings={settings} actions={a} />);
    expect(container.querySelector('.notice-stack--fixed[data-placement="top-left"]')).not.toBeNull();
    expect(container.querySelectorAll('.notice-card')).toHaveLength(2);
    expect(container.querySelectorAll('.invitation')).toHaveLength(1);
    fireEvent.click(getByRole('button', { name: 'Abrir' }));
    fireEvent.click(getByRole('button', { name: 'Ver la bandeja' }));
    fireEvent.click(getByText('Aplazar 5 min'));
    expect(a.log).toEqual(['message:m1', 'inbox', 'snooze:ev-test@x:10']);
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it('opens the calendar at the event of an invitation', () => {
    const a = actions();
    const event = sampleEventNotice(settings, 'ev-test@x:10', new Date('2026-12-15T09:50:00'));
    act(() => noticeStore.getState().push(event));
    const { getByText } = render(<InAppNoticesView settings={settings} actions={a} />);
    fireEvent.click(getByText('Abrir el evento →'));
    expect(a.log).toEqual([`event:ev-test@${event.content.occurrenceStart}`]);
  });
});
