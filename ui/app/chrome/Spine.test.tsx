// @vitest-environment jsdom
import { act, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { mailboxWith, message } from '../../model/testkit';
import { useCalendarWanted } from '../calendarIntent';
import { AppSpine } from './Spine';
import { loadMenuMachinery } from '../../views/menus/MenuSurface';

function Wanted() {
  return <output data-wanted>{String(useCalendarWanted())}</output>;
}

// Menus open at once here: their machinery, fetched on a window's first menu, is in before the tests.
beforeAll(() => loadMenuMachinery());

describe('AppSpine', () => {
  it('wakes the calendar drawn ahead only when the pointer reaches the calendar’s entry', () => {
    renderViews(
      <>
        <AppSpine />
        <Wanted />
      </>,
      mailboxWith([]),
    );
    const wanted = () => document.querySelector('[data-wanted]')!.textContent;
    expect(wanted()).toBe('false');
    for (const name of ['Contactos', 'Adjuntos', 'Reglas']) act(() => void fireEvent.pointerOver(screen.getByRole('button', { name })));
    expect(wanted()).toBe('false');
    act(() => void fireEvent.pointerOver(screen.getByRole('button', { name: 'Calendario' })));
    expect(wanted()).toBe('true');
  });

  // The folder menus count their folder only when opened: what they offer must still follow the mailbox.
  it.each([
    ['inbox', ['m1', 'm2', 'm4'], false],
    ['archive', ['m3'], false],
    ['trash', [], true],
  ])('the %s menu marks read the folder’s messages %j (disabled: %s)', (folder, ids, disabled) => {
    const markRead = vi.fn();
    const { store: mail } = renderViews(
      <AppSpine />,
      mailboxWith([
        message('m1', { unread: false }),
        message('m2', { unread: false }),
        message('m3', { folder: 'archive', unread: true }),
        message('m4', { unread: false }),
      ]),
      { markRead },
    );
    // after the first draw m2 turns unread: only then has the inbox something to mark
    act(() =>
      mail.setState({
        mailbox: { ...mail.getState().mailbox!, messages: mail.getState().mailbox!.messages.map((m) => (m.id === 'm2' ? { ...m, unread: true } : m)) },
      }),
    );
    fireEvent.keyDown(document.querySelector(`[data-spine="folder-${folder}"]`)!, { key: 'F10', shiftKey: true });
    const entry = screen.getByText('Marcar todo como leído').closest('[data-menu-id]')!;
    expect(entry.getAttribute('aria-disabled')).toBe(disabled ? 'true' : null);
    fireEvent.click(entry);
    if (disabled) expect(markRead).not.toHaveBeenCalled();
    else expect(markRead).toHaveBeenCalledWith(ids, true);
  });
});
