import { useMemo, useState, type ReactElement } from 'react';
import { isDesktopShell } from '../desktop';
import type { Message } from '../../model/types';
import { useMail, useMailApi, useTexts } from '../port';
import { menuTargets, messageMenuItems, selectionMenuItems } from './builders';
import { MenuSurface } from './MenuSurface';
import { disableCommands, type MenuCommand } from './types';
import { runMailCommand } from './runMailCommand';

/** The message or selection menu, its targets fixed when it opens. */
export function MessageMenu({ message, surface = 'row', children }: { message: Message; surface?: string; children: ReactElement }) {
  const api = useMailApi();
  const { t } = useTexts();
  const [targets, setTargets] = useState<string[]>([message.id]);
  const [openedAt, setOpenedAt] = useState<Date | null>(null);
  // Watched only once the menu has opened, so a change to the mailbox does not redraw every envelope's menu.
  const mailbox = useMail((s) => (openedAt ? s.mailbox : null));
  // Built only once the menu opens: thousands of envelopes each carry a menu.
  const items = useMemo(() => {
    if (!mailbox || !openedAt) return [];
    // Contacts and the calendar bring these actions; until then their entries stand disabled.
    const s = api.getState();
    const unavailable = new Set<MenuCommand['kind']>();
    unavailable.add('edit-contact'); // the contact editor comes with the contacts page
    if (!s.saveContact) unavailable.add('save-sender');
    if (!s.addEventFromMessage) unavailable.add('add-calendar');
    const own = mailbox.accounts.map((a) => a.email);
    const byId = new Map(mailbox.messages.map((m) => [m.id, m]));
    const existing = targets.map((id) => byId.get(id)).filter((m): m is Message => m != null);
    if (targets.length <= 1 || existing.length < 2) {
      return disableCommands(
        messageMenuItems({ message: byId.get(message.id) ?? message, own, mailbox, now: openedAt, desktop: isDesktopShell() }),
        unavailable,
      );
    }
    return selectionMenuItems({ messages: existing, mailbox, now: openedAt, desktop: isDesktopShell() });
  }, [api, mailbox, targets, message, openedAt]);
  const { language } = useTexts();
  return (
    <MenuSurface
      surface={surface}
      items={items}
      onOpen={() => {
        setTargets(menuTargets(message.id, api.getState().selection));
        setOpenedAt(new Date());
      }}
      onCommand={(c) => runMailCommand(api, c, t, language)}
    >
      {children}
    </MenuSurface>
  );
}
