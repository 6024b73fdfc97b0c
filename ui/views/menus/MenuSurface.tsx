import { cloneElement, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent as ReactMouseEvent, type ReactElement } from 'react';
import type { MenuCommand, MenuItem } from './types';
import './menus.css';

type Machinery = typeof import('./MenuMachinery');
let machinery: Machinery | null = null;
let loading: Promise<Machinery> | null = null;

/** The menus' machinery, fetched once; a surface asked for a menu before it is in opens it when it comes. */
export function loadMenuMachinery(): Promise<Machinery> {
  loading ??= import('./MenuMachinery').then(
    (m) => (machinery = m),
    (error: unknown) => {
      // a fetch that failed is tried again by the next menu asked for
      loading = null;
      throw error;
    },
  );
  return loading;
}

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
 * machinery is fetched and mounts the first time one is asked for, so a surface never opened (most
 * of them, and every one at the first paint) costs only its child; the child itself is never remounted.
 */
export function MenuSurface({ items, onCommand, children, surface, onOpen }: MenuSurfaceProps) {
  const [armed, setArmed] = useState(false);
  // set once the machinery is in, so the surface draws again with it
  const [, setFetched] = useState(false);
  const ready = machinery !== null;
  const opener = useRef<HTMLSpanElement>(null);
  const pending = useRef<{ x: number; y: number } | null>(null);

  useLayoutEffect(() => {
    const point = pending.current;
    if (!armed || !ready || !point || !opener.current) return;
    pending.current = null;
    openAt(opener.current, point);
  }, [armed, ready]);

  const own = children.props as TriggerProps;
  const child = cloneElement(children as ReactElement<TriggerProps & { 'data-menu-surface': string }>, {
    'data-menu-surface': surface,
    onContextMenu(event: ReactMouseEvent<HTMLElement>) {
      own.onContextMenu?.(event);
      // An inner surface, or the child itself, has already taken this click.
      if (event.defaultPrevented) return;
      event.preventDefault();
      const point = { x: event.clientX, y: event.clientY };
      if (armed && ready && opener.current) openAt(opener.current, point);
      else {
        pending.current = point;
        setArmed(true);
        if (!ready)
          loadMenuMachinery().then(
            () => setFetched(true),
            () => undefined,
          );
      }
    },
    onKeyDown(event: KeyboardEvent<HTMLElement>) {
      own.onKeyDown?.(event);
      openMenuFromKeyboard(event);
    },
  });
  if (!armed || !machinery) return child;
  const entries = typeof items === 'function' ? items() : items;
  return (
    <>
      {child}
      <machinery.SurfaceMenu opener={opener} entries={entries} surface={surface} onCommand={onCommand} onOpen={onOpen} />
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
