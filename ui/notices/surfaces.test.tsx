// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { polyfillDom } from '../components/renderViews';
import { EventNoticeSurface, type EventSurfaceCalls } from './EventNoticeSurface';
import { NotifySurface, type NotifySurfaceCalls } from './NotifySurface';
import type { Payload } from './windowBridge';

const card = (key: string, over: Payload = {}): Payload => ({
  id: key,
  key: `msg-${key}`,
  sender: 'Ana',
  subject: `Asunto ${key}`,
  preview: 'Hola',
  kind: 'message',
  style: 'stamp',
  placement: 'bottom-right',
  paper: 'crema',
  wax: '#c7362f',
  width: 400,
  previewBody: true,
  duration: 0,
  stack: 3,
  sound: 'off',
  volume: 0.6,
  language: 'es',
  ...over,
});

function notifyCalls(pending: Payload | null = null) {
  let show: ((p: Payload) => void) | null = null;
  const calls: NotifySurfaceCalls & { fire(p: Payload): void } = {
    pending: vi.fn(async () => pending),
    onShow: (handler) => {
      show = handler;
      return () => undefined;
    },
    fit: vi.fn(),
    hide: vi.fn(),
    click: vi.fn(),
    action: vi.fn(),
    playSound: vi.fn(),
    fire: (p) => act(() => show!(p)),
  };
  return calls;
}

const settle = async (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const subjects = (c: HTMLElement) => [...c.querySelectorAll('.notice-card__subject')].map((e) => e.textContent);

beforeEach(() => {
  polyfillDom();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the notify surface', () => {
  it('shows the pending card and the same card announced by the event once', async () => {
    const calls = notifyCalls(card('a'));
    const { container } = render(<NotifySurface calls={calls} />);
    calls.fire(card('a'));
    await settle(200);
    expect(subjects(container)).toEqual(['Asunto a']);
    calls.fire(card('a'));
    await settle(50);
    expect(subjects(container)).toEqual(['Asunto a']);
    expect(document.documentElement.getAttribute('data-window')).toBe('notice');
  });

  it('puts the first card of the first batch in front, and later ones in front at once', async () => {
    const calls = notifyCalls();
    const { container } = render(<NotifySurface calls={calls} />);
    calls.fire(card('a'));
    calls.fire(card('b'));
    await settle(200);
    expect(subjects(container)).toEqual(['Asunto a', 'Asunto b']);
    calls.fire(card('c'));
    await settle(0);
    expect(subjects(container)[0]).toBe('Asunto c');
  });

  it('with a stack of 1 replaces the card instead of stacking', async () => {
    const calls = notifyCalls();
    const { container } = render(<NotifySurface calls={calls} />);
    calls.fire(card('a', { stack: 1 }));
    await settle(200);
    calls.fire(card('b', { stack: 1 }));
    await settle(250);
    expect(subjects(container)).toEqual(['Asunto b']);
  });

  it('makes room for the envelope flap: 56 pixels more at the top', async () => {
    const calls = notifyCalls();
    const { container } = render(<NotifySurface calls={calls} />);
    const surface = container.querySelector<HTMLElement>('[data-notify-surface]')!;
    calls.fire(card('a'));
    await settle(200);
    expect(surface.style.paddingTop).toBe('12px');
    calls.fire(card('b', { style: 'envelope' }));
    await settle(0);
    expect(surface.style.paddingTop).toBe('68px');
  });

  it('opens a letter through the back end, then hides the window 320 ms after the last card went', async () => {
    const calls = notifyCalls();
    const { getAllByRole } = render(<NotifySurface calls={calls} />);
    calls.fire(card('a'));
    calls.fire(card('summary', { id: 'summary', kind: 'summary', key: 'summary-1' }));
    await settle(200);
    fireEvent.click(getAllByRole('button', { name: 'Abrir' })[0]);
    expect(calls.click).toHaveBeenCalledWith('a');
    await settle(300);
    expect(calls.hide).not.toHaveBeenCalled();
    await settle(30);
    expect(calls.hide).toHaveBeenCalledTimes(1);
    // After hiding, a key seen before counts as new again.
    calls.fire(card('a'));
    await settle(200);
    fireEvent.click(getAllByRole('button', { name: 'Abrir' })[0]);
    expect(calls.click).toHaveBeenLastCalledWith('a');
  });

  it('keeps its window while it has shown nothing yet (a late pending card still finds it)', async () => {
    const calls = notifyCalls();
    render(<NotifySurface calls={calls} />);
    await settle(1_000);
    expect(calls.hide).not.toHaveBeenCalled();
  });

  it('plays each card its own sound', async () => {
    const calls = notifyCalls();
    render(<NotifySurface calls={calls} />);
    calls.fire(card('a', { sound: 'chime', volume: 0.3 }));
    await settle(200);
    expect(calls.playSound).toHaveBeenCalledWith('chime', 0.3);
  });
});

describe('the event-notice surface', () => {
  function eventCalls() {
    let show: ((p: Payload) => void) | null = null;
    const calls: EventSurfaceCalls & { fire(p: Payload): void } = {
      pending: async () => null,
      onShow: (handler) => {
        show = handler;
        return () => undefined;
      },
      fit: vi.fn(),
      hide: vi.fn(),
      action: vi.fn(),
      playSound: vi.fn(),
      startDrag: vi.fn(),
      fire: (p) => act(() => show!(p)),
    };
    return calls;
  }
  const invitation = (key: string, over: Payload = {}): Payload => ({
    key: `event-${key}`,
    reminderKey: key,
    title: 'Revisión del sprint',
    start: '2026-12-15T10:00:00',
    end: '2026-12-15T10:30:00',
    allDay: false,
    place: 'Sala grande',
    detail: 'Traer <b>notas</b>\nY café',
    art: 'table',
    whenText: 'en 10 minutos',
    weekStart: 1,
    language: 'es',
    duration: 3_000,
    sound: 'off',
    volume: 0.6,
    width: 560,
    ...over,
  });

  it('dismisses a card that runs out of time, with its reminder key', async () => {
    const calls = eventCalls();
    const { container } = render(<EventNoticeSurface calls={calls} />);
    calls.fire(invitation('r1'));
    await settle(0);
    expect(container.querySelector('.invitation__detail')!.textContent).toBe('Traer <b>notas</b>\nY café');
    expect(container.querySelector('.invitation__time')!.textContent).toBe('10:00 – 10:30');
    await settle(3_000);
    expect(calls.action).toHaveBeenCalledWith('r1', 'dismiss');
    await settle(400);
    expect(calls.hide).toHaveBeenCalled();
  });

  it('answers snooze and open with the reminder key, keeps three cards and drags from the card only', async () => {
    const calls = eventCalls();
    const { container, getAllByText } = render(<EventNoticeSurface calls={calls} />);
    for (const k of ['r1', 'r2', 'r3', 'r4']) calls.fire(invitation(k, { duration: 0 }));
    await settle(200);
    expect(container.querySelectorAll('.invitation')).toHaveLength(3);
    fireEvent.click(getAllByText('Aplazar 5 min')[0]);
    expect(calls.action).toHaveBeenLastCalledWith('r4', 'snooze');
    fireEvent.click(getAllByText('Abrir el evento →')[0]);
    expect(calls.action).toHaveBeenCalledTimes(1);
    const open = container.querySelector('[data-closing="false"] .invitation__open')!;
    fireEvent.click(open);
    expect(calls.action).toHaveBeenLastCalledWith('r3', 'open');
    fireEvent.mouseDown(container.querySelector('.invitation__left')!, { button: 0 });
    expect(calls.startDrag).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(getAllByText('Descartar')[0], { button: 0 });
    expect(calls.startDrag).toHaveBeenCalledTimes(1);
  });

  it('starts the month on Sunday when the payload says 0', async () => {
    const calls = eventCalls();
    const { container } = render(<EventNoticeSurface calls={calls} />);
    calls.fire(invitation('r1', { weekStart: 0, duration: 0 }));
    await settle(0);
    // December 2026 begins on a Tuesday: the grid starts on Sunday the 29th of November.
    const days = [...container.querySelectorAll('.invitation__day')].map((d) => d.textContent);
    expect(days.slice(0, 3)).toEqual(['29', '30', '1']);
    expect(container.querySelector('.invitation__day--event')!.textContent).toBe('15');
  });
});
