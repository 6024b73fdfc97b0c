// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MailHtml } from './MailHtml';
import { sanitizeHtml } from './sanitizeHtml';

afterEach(cleanup);

function draw(html: string) {
  const openWeb = vi.fn();
  const openMail = vi.fn();
  const view = render(<MailHtml html={sanitizeHtml(html, { allowRemote: false })} openWeb={openWeb} openMail={openMail} />);
  const host = view.container.querySelector('[data-mail-html]') as HTMLElement;
  return { view, host, root: host.shadowRoot!, openWeb, openMail };
}

const fire = (target: Element, event: Event) => {
  act(() => {
    target.dispatchEvent(event);
  });
  return event.defaultPrevented;
};

describe('MailHtml', () => {
  it('draws the letter in a shadow root and its styles stay there', () => {
    const { host, root } = draw('<style>p{color:red}</style><p id="a">x</p>');
    expect(root.querySelector('.mail-html p')!.id).toBe('mail-a');
    expect(host.children).toHaveLength(0);
    expect(document.querySelector('style')?.textContent ?? '').not.toContain('color:red');
    expect(document.getElementById('mail-a')).toBeNull();
  });

  it.each([
    ['a click', () => new MouseEvent('click', { bubbles: true, cancelable: true, composed: true })],
    ['a click with Ctrl held', () => new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ctrlKey: true })],
    ['a middle click', () => new MouseEvent('auxclick', { bubbles: true, cancelable: true, composed: true, button: 1 })],
  ])('%s on a web link goes to the opener and never navigates', (_, event) => {
    const { root, openWeb } = draw('<a href="https://example.com/a?b=1&amp;c=2"><b>go</b></a>');
    expect(fire(root.querySelector('b')!, event())).toBe(true);
    expect(openWeb).toHaveBeenCalledWith('https://example.com/a?b=1&c=2');
  });

  it('a mailto link opens compose with its address, as written when its escapes are malformed', () => {
    const { root, openMail, openWeb } = draw('<a href="mailto:ana%40example.com">a</a><a href="mailto:bo%ZZ@example.com?subject=x">b</a>');
    const [first, second] = root.querySelectorAll('a');
    fire(first, new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }));
    fire(second, new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }));
    expect(openMail.mock.calls).toEqual([['ana@example.com'], ['bo%ZZ@example.com']]);
    expect(openWeb).not.toHaveBeenCalled();
  });

  it('other links do nothing, and nothing navigates', () => {
    const { root, openMail, openWeb } = draw('<a href="#top">a</a><a href="//example.com/x">b</a>');
    for (const a of root.querySelectorAll('a')) {
      expect(fire(a, new MouseEvent('click', { bubbles: true, cancelable: true, composed: true }))).toBe(true);
    }
    expect(openWeb).not.toHaveBeenCalled();
    expect(openMail).not.toHaveBeenCalled();
  });

  it('a dragged link dropped in the window opens like a click, dropped on a text field it does not', () => {
    const { root, openWeb } = draw('<a href="https://example.com/d">drag me</a>');
    const field = document.body.appendChild(document.createElement('textarea'));
    const a = root.querySelector('a')!;
    fire(a, new Event('dragstart', { bubbles: true, composed: true }));
    expect(fire(field, new Event('drop', { bubbles: true, cancelable: true }))).toBe(false);
    expect(fire(document.body, new Event('dragover', { bubbles: true, cancelable: true }))).toBe(true);
    expect(fire(document.body, new Event('drop', { bubbles: true, cancelable: true }))).toBe(true);
    expect(openWeb).toHaveBeenCalledWith('https://example.com/d');
    // the drag is over: a later drop is none of the letter's business
    expect(fire(document.body, new Event('drop', { bubbles: true, cancelable: true }))).toBe(false);
    field.remove();
  });

  it('lets go of the window when it is gone', () => {
    const { root, view, openWeb } = draw('<a href="https://example.com/d">d</a>');
    fire(root.querySelector('a')!, new Event('dragstart', { bubbles: true, composed: true }));
    view.unmount();
    expect(fire(document.body, new Event('drop', { bubbles: true, cancelable: true }))).toBe(false);
    expect(openWeb).not.toHaveBeenCalled();
  });
});
