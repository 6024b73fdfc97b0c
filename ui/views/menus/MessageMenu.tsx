import { cloneElement, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent, type ReactElement } from 'react';
import { ContactEditor } from '../../contacts/ContactEditor';
import { inputOf, type EditorDraft } from '../../contacts/editorDraft';
import { isDesktopShell } from '../desktop';
import type { Contact, Message } from '../../model/types';
import { showToast, useMail, useMailApi, useTexts } from '../port';
import { menuTargets, messageMenuItems, selectionMenuItems } from './builders';
import { MenuSurface, openMenuFromKeyboard } from './MenuSurface';
import { disableCommands, type MenuCommand } from './types';
import { runMailCommand } from './runMailCommand';

interface Opened {
  message: Message;
  targets: string[];
  at: Date;
}

/** The contact being edited from the menu: a saved one, or a new one filled from the sender. */
interface Editing {
  contact: Contact | null;
  prefill?: { name: string; email: string };
}

/**
 * The message or selection menu over `children`, for the message `pick` names when it opens
 * (null: no menu). Its targets are fixed when it opens.
 */
function MessageMenuOn({ pick, surface, children }: { pick(): Message | null; surface: string; children: ReactElement }) {
  const api = useMailApi();
  const { t, language } = useTexts();
  const [opened, setOpened] = useState<Opened | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  // Watched only once the menu has opened, so a change to the mailbox does not redraw every envelope's menu.
  const mailbox = useMail((s) => (opened ? s.mailbox : null));
  // Built only once the menu opens: thousands of envelopes each carry a menu.
  const items = useMemo(() => {
    if (!mailbox || !opened) return [];
    const { message, targets, at } = opened;
    // Contacts and the calendar bring these actions; until then their entries stand disabled.
    const s = api.getState();
    const unavailable = new Set<MenuCommand['kind']>();
    if (!s.saveContact) {
      unavailable.add('save-sender');
      unavailable.add('edit-contact');
    }
    if (!s.addEventFromMessage) unavailable.add('add-calendar');
    const own = mailbox.accounts.map((a) => a.email);
    const byId = new Map(mailbox.messages.map((m) => [m.id, m]));
    const existing = targets.map((id) => byId.get(id)).filter((m): m is Message => m != null);
    if (targets.length <= 1 || existing.length < 2) {
      return disableCommands(messageMenuItems({ message: byId.get(message.id) ?? message, own, mailbox, now: at, desktop: isDesktopShell() }), unavailable);
    }
    return selectionMenuItems({ messages: existing, mailbox, now: at, desktop: isDesktopShell() });
  }, [api, mailbox, opened]);
  const onCommand = (c: MenuCommand) => {
    if (c.kind !== 'edit-contact') return runMailCommand(api, c, t, language);
    const contact = api.getState().mailbox?.contacts.find((x) => x.id === c.id) ?? null;
    const from = opened?.message.from;
    // A contact removed since the menu opened: the editor starts a new one from the sender.
    if (contact) setEditing({ contact });
    else if (from) setEditing({ contact: null, prefill: { name: from.name, email: from.email } });
  };
  const save = (draft: EditorDraft) => {
    const saved = api.getState().saveContact?.(inputOf(draft));
    // unchanged, the editor closes all the same, with nothing to say
    setEditing(null);
    if (!saved) return;
    showToast({ tone: 'success', title: t(saved.renamed ? 'contacts.renamed' : 'contacts.created'), description: saved.contact.name });
  };
  return (
    <>
      <MenuSurface
        surface={surface}
        items={items}
        onOpen={() => {
          const message = pick();
          setOpened(message ? { message, targets: menuTargets(message.id, api.getState().selection), at: new Date() } : null);
        }}
        onCommand={onCommand}
      >
        {children}
      </MenuSurface>
      {editing && (
        <ContactEditor
          contact={editing.contact}
          prefill={editing.prefill}
          contacts={api.getState().mailbox?.contacts ?? []}
          onSave={save}
          onClose={() => setEditing(null)}
        />
      )}
    </>
  );
}

/** The message or selection menu, its targets fixed when it opens. */
export function MessageMenu({ message, surface = 'row', children }: { message: Message; surface?: string; children: ReactElement }) {
  const current = useRef(message);
  current.current = message;
  return (
    <MessageMenuOn pick={() => current.current} surface={surface}>
      {children}
    </MessageMenuOn>
  );
}

const envelopeOf = (target: EventTarget | null) => (target instanceof Element ? target.closest<HTMLElement>('[data-message-drag]') : null);

interface GridChildProps {
  onContextMenu?(e: MouseEvent<HTMLElement>): void;
  onKeyDown?(e: KeyboardEvent<HTMLElement>): void;
}

/**
 * One message menu for a whole grid of envelopes (each marked `data-message-drag`), so an
 * envelope carries no menu of its own: right click, Shift+F10 or the menu key on an envelope
 * open it for that envelope; elsewhere in the grid no menu opens.
 */
export function GridMessageMenu({ surface, children }: { surface: string; children: ReactElement<GridChildProps> }) {
  const api = useMailApi();
  const target = useRef<string | null>(null);
  const own = children.props;
  const grid = cloneElement(children, {
    onContextMenu: (e: MouseEvent<HTMLElement>) => {
      own.onContextMenu?.(e);
      target.current = envelopeOf(e.target)?.dataset.messageDrag ?? null;
      // Not on an envelope: no menu, and not the engine's own either.
      if (!target.current) e.preventDefault();
    },
    onKeyDown: (e: KeyboardEvent<HTMLElement>) => {
      own.onKeyDown?.(e);
      const envelope = envelopeOf(e.target);
      if (!envelope) return;
      // the menu opens beside the envelope, as from a right click on it
      openMenuFromKeyboard(e, undefined, envelope);
    },
  });
  return (
    <MessageMenuOn pick={() => (target.current ? (api.getState().mailbox?.messages.find((m) => m.id === target.current) ?? null) : null)} surface={surface}>
      {grid}
    </MessageMenuOn>
  );
}
