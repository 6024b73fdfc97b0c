// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { account, mailboxWith } from '../../model/testkit';
import { loadMenuMachinery, MenuSurface } from './MenuSurface';

// A window's first menu: its machinery is not in yet (this file loads it nowhere else).
const mailbox = mailboxWith([], { accounts: [account('acc-1')] });
const none = { kind: 'none' } as const;

describe("a window's first menu", () => {
  it('opens once its machinery is in, on the same child, and later surfaces open at once', async () => {
    const opened = vi.fn();
    const chosen = vi.fn();
    renderViews(
      <div>
        <MenuSurface surface="one" items={[{ id: 'a', text: 'Uno', command: none }]} onCommand={chosen} onOpen={opened}>
          <button type="button">primero</button>
        </MenuSurface>
        <MenuSurface surface="two" items={[{ id: 'b', text: 'Dos', command: none }]} onCommand={() => {}}>
          <button type="button">segundo</button>
        </MenuSurface>
      </div>,
      mailbox,
    );
    const first = screen.getByRole('button', { name: 'primero' });
    fireEvent.contextMenu(first, { clientX: 40, clientY: 30 });
    expect(screen.queryByRole('menu')).toBeNull();
    const menu = await screen.findByRole('menu');
    expect(menu.getAttribute('data-menu')).toBe('one');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((e) => e.textContent),
    ).toEqual(['Uno']);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'primero', hidden: true })).toBe(first);
    fireEvent.click(within(menu).getByText('Uno'));
    expect(chosen).toHaveBeenCalledWith(none);
    expect(screen.queryByRole('menu')).toBeNull();

    // drawn before the machinery came, opened after: no wait
    await loadMenuMachinery();
    fireEvent.keyDown(screen.getByRole('button', { name: 'segundo' }), { key: 'ContextMenu' });
    expect(screen.getByRole('menu').getAttribute('data-menu')).toBe('two');
  });
});
