import * as CM from '@radix-ui/react-context-menu';
import {
  Archive,
  AtSign,
  BellOff,
  Box,
  Calendar,
  Clock,
  Copy,
  Download,
  Edit3,
  Folder,
  Forward,
  Flag,
  Layers,
  Link,
  Mail,
  MailOpen,
  Maximize,
  Palette,
  PenLine,
  Reply,
  ReplyAll,
  ScanLine,
  Shield,
  Stamp,
  Star,
  StarOff,
  Tag,
  Trash2,
  User,
  UserX,
  ZoomIn,
  type LucideIcon,
} from 'lucide-react';
import { cloneElement, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent as ReactMouseEvent, type ReactElement } from 'react';
import { createPortal } from 'react-dom';
import { Tooltip } from '../../components/controls';
import { cx } from '../../theme/colors';
import { MotifIcon } from '../envelope/MotifIcon';
import { useTexts } from '../port';
import { menuItemText, type MenuCommand, type MenuIcon, type MenuItem } from './types';
import './menus.css';

const ICONS: Record<MenuIcon, LucideIcon> = {
  open: MailOpen,
  reply: Reply,
  'reply-all': ReplyAll,
  forward: Forward,
  archive: Archive,
  snooze: Clock,
  read: MailOpen,
  unread: Mail,
  star: Star,
  unstar: StarOff,
  'mute-thread': BellOff,
  'mute-sender': UserX,
  contact: User,
  calendar: Calendar,
  box: Box,
  label: Tag,
  trash: Trash2,
  pen: PenLine,
  edit: Edit3,
  copy: Copy,
  download: Download,
  scan: ScanLine,
  shield: Shield,
  zoom: ZoomIn,
  duplicate: Layers,
  link: Link,
  tone: Palette,
  size: Maximize,
  account: AtSign,
  folder: Folder,
  stamp: Stamp,
  mail: Mail,
  flag: Flag,
};

/**
 * Opens the menu from the keyboard near the target's top left (or `el`'s), as a right click
 * would; a key already handled (default prevented) is left alone.
 */
export function openMenuFromKeyboard(event: KeyboardEvent<HTMLElement>, onOpen?: () => void, el: HTMLElement = event.currentTarget) {
  const isMenuKey = event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
  if (!isMenuKey || event.defaultPrevented) return;
  event.preventDefault();
  event.stopPropagation();
  onOpen?.();
  // A trigger drawn with "display: contents" has no box of its own: its first child stands for it.
  let r = el.getBoundingClientRect();
  if (r.width === 0 && r.height === 0 && el.firstElementChild) r = el.firstElementChild.getBoundingClientRect();
  const x = r.left + Math.min(r.width / 2, 140);
  const y = r.top + Math.min(r.height - 6, 22);
  el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));
}

/** A disabled entry cannot be chosen; its reason, when it has one, is its tooltip. */
function DisabledEntry({ reason, id, children }: { reason: string; id: string; children: React.ReactNode }) {
  const entry = (
    <div className="menu__item menu__item--disabled" data-menu-id={id} aria-disabled="true" role="menuitem" title={reason || undefined}>
      {children}
    </div>
  );
  return reason ? (
    <Tooltip label={reason} side="right">
      {entry}
    </Tooltip>
  ) : (
    entry
  );
}

function Entries({ items, onCommand }: { items: MenuItem[]; onCommand(c: MenuCommand): void }) {
  const { t } = useTexts();
  return (
    <>
      {items.map((item) => {
        const Icon = item.icon ? ICONS[item.icon] : null;
        const text = menuItemText(item, t);
        const body = (
          <>
            {item.mark ? (
              <span className="stamp menu__mark" style={{ color: item.mark.tint }} data-stamp-icon={item.mark.icon} aria-hidden="true">
                <MotifIcon name={item.mark.icon} size={10} />
              </span>
            ) : Icon ? (
              <Icon size={14} className="menu__icon" />
            ) : (
              <span className="menu__icon" />
            )}
            <span className="menu__text">{text}</span>
          </>
        );
        return (
          <div key={item.id} style={{ display: 'contents' }}>
            {item.separatorBefore && <CM.Separator className="menu__sep" />}
            {item.submenu ? (
              <CM.Sub>
                <CM.SubTrigger className={cx('menu__item', item.danger && 'menu__item--danger')} data-menu-id={item.id} disabled={item.disabled}>
                  {body}
                  <span className="menu__more">›</span>
                </CM.SubTrigger>
                <CM.Portal>
                  <CM.SubContent className="menu" sideOffset={4}>
                    <Entries items={item.submenu} onCommand={onCommand} />
                  </CM.SubContent>
                </CM.Portal>
              </CM.Sub>
            ) : item.disabled ? (
              <DisabledEntry reason={item.reasonKey ? t(item.reasonKey) : ''} id={item.id}>
                {body}
              </DisabledEntry>
            ) : (
              <CM.Item className={cx('menu__item', item.danger && 'menu__item--danger')} data-menu-id={item.id} onSelect={() => onCommand(item.command)}>
                {body}
              </CM.Item>
            )}
          </div>
        );
      })}
    </>
  );
}

export interface MenuSurfaceProps {
  /** Or a function asked only once the menu is wanted, for items that cost a walk over the mail. */
  items: MenuItem[] | (() => MenuItem[]);
  onCommand(command: MenuCommand): void;
  children: ReactElement;
  surface: string;
  onOpen?(): void;
}

type TriggerProps = {
  onContextMenu?(event: ReactMouseEvent<HTMLElement>): void;
  onKeyDown?(event: KeyboardEvent<HTMLElement>): void;
};

/**
 * A context menu on its single child: right click, Shift+F10 or the menu key. The menu's
 * machinery mounts the first time one is asked for, so a surface never opened (most of them,
 * and every one at the first paint) costs only its child; the child itself is never remounted.
 */
export function MenuSurface({ items, onCommand, children, surface, onOpen }: MenuSurfaceProps) {
  const [armed, setArmed] = useState(false);
  const opener = useRef<HTMLSpanElement>(null);
  const pending = useRef<{ x: number; y: number } | null>(null);

  useLayoutEffect(() => {
    const point = pending.current;
    if (!armed || !point || !opener.current) return;
    pending.current = null;
    openAt(opener.current, point);
  }, [armed]);

  const own = children.props as TriggerProps;
  const child = cloneElement(children as ReactElement<TriggerProps & { 'data-menu-surface': string }>, {
    'data-menu-surface': surface,
    onContextMenu(event: ReactMouseEvent<HTMLElement>) {
      own.onContextMenu?.(event);
      // An inner surface, or the child itself, has already taken this click.
      if (event.defaultPrevented) return;
      event.preventDefault();
      const point = { x: event.clientX, y: event.clientY };
      if (armed && opener.current) openAt(opener.current, point);
      else {
        pending.current = point;
        setArmed(true);
      }
    },
    onKeyDown(event: KeyboardEvent<HTMLElement>) {
      own.onKeyDown?.(event);
      openMenuFromKeyboard(event);
    },
  });
  if (!armed) return child;
  const entries = typeof items === 'function' ? items() : items;
  return (
    <>
      {child}
      {createPortal(
        <CM.Root onOpenChange={(open) => open && onOpen?.()}>
          {/* The menu opens at the pointer, not at its trigger: a hidden one stands in for the child. */}
          <CM.Trigger asChild>
            <span ref={opener} hidden />
          </CM.Trigger>
          <CM.Portal>
            {entries.length > 0 && (
              <CM.Content className="menu" data-menu={surface}>
                <Entries items={entries} onCommand={onCommand} />
              </CM.Content>
            )}
          </CM.Portal>
        </CM.Root>,
        document.body,
      )}
    </>
  );
}

function openAt(opener: HTMLElement, point: { x: number; y: number }) {
  opener.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: point.x, clientY: point.y, button: 2 }));
}

/** The same, with a wrapping element of its own as the trigger. */
export function InlineMenuSurface(props: Omit<MenuSurfaceProps, 'children'> & { children: React.ReactNode; className?: string }) {
  const { children, className, ...rest } = props;
  return (
    <MenuSurface {...rest}>
      <div className={className}>{children}</div>
    </MenuSurface>
  );
}
