// The menu's machinery: Radix's context menu and the entries' icons, in a file of its own that a
// surface fetches the first time a menu is asked for (no first screen opens one).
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
import type { RefObject } from 'react';
import { createPortal } from 'react-dom';
import { Tooltip } from '../../components/controls';
import { cx } from '../../theme/colors';
import { MotifIcon } from '../envelope/MotifIcon';
import { useTexts } from '../port';
import { menuItemText, type MenuCommand, type MenuIcon, type MenuItem } from './types';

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

/** The menu of a surface, opened at the pointer through a hidden trigger of its own. */
export function SurfaceMenu(props: {
  opener: RefObject<HTMLSpanElement | null>;
  entries: MenuItem[];
  surface: string;
  onCommand(command: MenuCommand): void;
  onOpen?(): void;
}) {
  const { opener, entries, surface, onCommand, onOpen } = props;
  return createPortal(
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
  );
}
