// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { polyfillDom } from '../../components/renderViews';
import { defaultSettings } from '../../model/settings';
import { message } from '../../model/testkit';
import type { Settings } from '../../model/types';
import { noticeLabels } from '../labels';
import { messageNotice, type Notice } from '../notice';
import { NoticeCard } from './NoticeCard';
import { NoticeStack } from './NoticeStack';
import { mergeShown } from './stackOrder';

const settings = (over: Partial<Settings> = {}): Settings => ({ ...defaultSettings, notifyStyle: 'envelope', ...over });
const labels = noticeLabels('es');
const notice = (id: string, over: Partial<Settings> = {}, m = {}): Notice => messageNotice(message(id, { subject: `Asunto ${id}`, ...m }), settings(over));

beforeEach(() => polyfillDom());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('a notice card', () => {
  it('draws mail text as text, line breaks kept, never as markup', () => {
    const n = notice('a', {}, { subject: '<img src=x onerror=alert(1)>Hola', preview: 'uno <b>dos</b>' });
    const { container } = render(
      <NoticeCard notice={n.notice} content={{ ...n.content, preview: 'uno <b>dos</b>\ntres' }} labels={labels} onDismiss={() => {}} />,
    );
    expect(container.querySelector('img, b')).toBeNull();
    expect(container.querySelector('.notice-card__subject')!.textContent).toBe('<img src=x onerror=alert(1)>Hola');
    expect(container.querySelector('.notice-card__preview')!.textContent).toBe('uno <b>dos</b>\ntres');
  });

  it.each([
    ['a paper card with the preview on', {}, 'notice', true],
    ['a paper card with the preview off', { notifyPreview: false }, 'notice', false],
    ['the system card with the preview off', { notifyPreview: false }, 'system', true],
  ] as const)('%s', (_, over, variant, shown) => {
    const n = notice('a', over, { preview: 'Hola' });
    const { container } = render(<NoticeCard notice={n.notice} content={n.content} labels={labels} onDismiss={() => {}} variant={variant} />);
    expect(!!container.querySelector('.notice-card__preview')).toBe(shown);
  });

  it('sets only checked colours, as style properties', () => {
    const n = notice('a');
    const { container } = render(
      <NoticeCard notice={{ ...n.notice, wax: 'red;background:url(//x)' }} content={n.content} labels={labels} onDismiss={() => {}} />,
    );
    const card = container.querySelector<HTMLElement>('.notice-card')!;
    expect(card.style.getPropertyValue('--notice-wax')).toBe('var(--wax)');
    expect(card.getAttribute('style')).not.toContain('url(');
  });

  it('labels its open button by kind and offers snooze and discard only on events', () => {
    const onOpen = vi.fn();
    const n = notice('a');
    const { getByRole, queryByText, rerender } = render(
      <NoticeCard notice={n.notice} content={n.content} labels={labels} onOpen={onOpen} onDismiss={() => {}} onSnooze={() => {}} />,
    );
    fireEvent.click(getByRole('button', { name: 'Abrir' }));
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(queryByText('Aplazar 5 min')).toBeNull();
    rerender(<NoticeCard notice={n.notice} content={{ ...n.content, kind: 'summary' }} labels={labels} onOpen={onOpen} onDismiss={() => {}} />);
    expect(getByRole('button', { name: 'Ver la bandeja' })).toBeTruthy();
    rerender(
      <NoticeCard
        notice={n.notice}
        content={{ ...n.content, kind: 'event' }}
        labels={labels}
        onOpen={onOpen}
        onDismiss={() => {}}
        onSnooze={() => {}}
        onDiscard={() => {}}
      />,
    );
    expect(getByRole('button', { name: 'Abrir el evento' })).toBeTruthy();
    expect(getByRole('button', { name: 'Aplazar 5 min' })).toBeTruthy();
  });
});

describe('a stack of cards', () => {
  it('puts new keys in front and marks the ones no longer given as closing', () => {
    const key = (s: string) => s.split(':')[0];
    const first = mergeShown([], ['a:1', 'b:1'], key);
    const next = mergeShown(first, ['c:1', 'a:2'], key);
    expect(next.map((c) => [c.item, c.closing])).toEqual([
      ['c:1', false],
      ['a:2', false],
      ['b:1', true],
    ]);
    expect(mergeShown(next, ['b:2'], key).map((c) => [c.item, c.closing])).toEqual([
      ['c:1', true],
      ['a:2', true],
      ['b:2', false],
    ]);
  });

  it('pauses a card while the pointer is over it and resumes with the time that was left', () => {
    vi.useFakeTimers();
    const expired = vi.fn();
    const n = notice('a', { notifyDuration: 5 });
    const { container } = render(
      <NoticeStack inline notices={[n]} labels={labels} nowLabel="ahora" onOpen={() => {}} onDismiss={() => {}} onExpire={(x) => expired(x.content.key)} />,
    );
    const slot = container.querySelector('.notice-stack__slot')!;
    act(() => void vi.advanceTimersByTime(2_000));
    fireEvent.pointerEnter(slot);
    act(() => void vi.advanceTimersByTime(10_000));
    expect(expired).not.toHaveBeenCalled();
    fireEvent.pointerLeave(slot);
    act(() => void vi.advanceTimersByTime(2_900));
    expect(expired).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(200));
    expect(expired).toHaveBeenCalledWith('msg-a');
  });

  it('keeps a card with no duration until the user acts, and removes a dropped card after 200 ms', () => {
    vi.useFakeTimers();
    const expired = vi.fn();
    const a = notice('a', { notifyDuration: 0 });
    const props = { inline: true, labels, nowLabel: 'ahora', onOpen: () => {}, onDismiss: () => {}, onExpire: expired };
    const { container, rerender } = render(<NoticeStack {...props} notices={[a]} />);
    act(() => void vi.advanceTimersByTime(60_000));
    expect(expired).not.toHaveBeenCalled();
    rerender(<NoticeStack {...props} notices={[]} />);
    expect(container.querySelector('[data-closing="true"]')).not.toBeNull();
    act(() => void vi.advanceTimersByTime(199));
    expect(container.querySelectorAll('.notice-card')).toHaveLength(1);
    act(() => void vi.advanceTimersByTime(2));
    expect(container.querySelectorAll('.notice-card')).toHaveLength(0);
  });
});
