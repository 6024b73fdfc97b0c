import * as PopoverPrimitive from '@radix-ui/react-popover';
import * as SwitchPrimitive from '@radix-ui/react-switch';
import * as TooltipPrimitive from '@radix-ui/react-tooltip';
import {
  cloneElement,
  forwardRef,
  isValidElement,
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type ButtonHTMLAttributes,
  type CSSProperties,
  type InputHTMLAttributes,
  type PointerEvent,
  type ReactElement,
  type ReactNode,
  type TextareaHTMLAttributes,
} from 'react';
import { flushSync } from 'react-dom';
import { cx } from '../theme/colors';
import './controls.css';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'ghost' | 'paper' | 'danger';
export type ButtonSize = 'sm' | 'md' | 'lg' | 'icon' | 'icon-sm';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Lend the look to the single child instead of drawing a button. */
  asChild?: boolean;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = 'ghost', size = 'md', asChild, className, children, type = 'button', ...rest },
  ref,
) {
  const classes = cx('pel-btn', `pel-btn--${variant}`, `pel-btn--${size}`, className);
  if (asChild && isValidElement<{ className?: string }>(children)) {
    return cloneElement(children, { className: cx(classes, children.props.className) });
  }
  return (
    <button ref={ref} type={type} className={classes} {...rest}>
      {children}
    </button>
  );
});

export const TextInput = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function TextInput({ className, ...rest }, ref) {
  return <input ref={ref} className={cx('pel-field', className)} {...rest} />;
});

export const TextArea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(function TextArea({ className, ...rest }, ref) {
  return <textarea ref={ref} className={cx('pel-field', 'pel-field--area', className)} {...rest} />;
});

export function Switch(props: { checked: boolean; onCheckedChange(v: boolean): void; label?: string; disabled?: boolean }) {
  return (
    <SwitchPrimitive.Root
      className="pel-switch"
      checked={props.checked}
      onCheckedChange={props.onCheckedChange}
      aria-label={props.label}
      disabled={props.disabled}
    >
      <SwitchPrimitive.Thumb className="pel-switch__thumb" />
    </SwitchPrimitive.Root>
  );
}

export interface SegmentedChoice<V extends string> {
  value: V;
  label: string;
  icon?: ReactNode;
}

export function Segmented<V extends string>(props: {
  value: V;
  choices: readonly SegmentedChoice<V>[];
  onChange(v: V): void;
  size?: 'sm' | 'md';
  label?: string;
}) {
  const { value, choices, onChange, size = 'md', label } = props;
  const row = useRef<HTMLDivElement>(null);
  const choose = (index: number) => {
    const c = choices[(index + choices.length) % choices.length];
    onChange(c.value);
    row.current?.querySelector<HTMLElement>(`[data-value="${c.value}"]`)?.focus();
  };
  const current = choices.findIndex((c) => c.value === value);
  // Equal segments let the stylesheet place the pill from the index alone: nothing is
  // measured, so showing the control never forces a layout.
  const place = { '--seg-count': choices.length, '--seg-index': Math.max(current, 0) } as CSSProperties;
  return (
    <div ref={row} role="tablist" aria-label={label} className={cx('pel-seg', `pel-seg--${size}`)} style={place}>
      {current >= 0 && <span className="pel-seg__pill" aria-hidden="true" />}
      {choices.map((c) => (
        <button
          key={c.value}
          type="button"
          role="tab"
          data-value={c.value}
          aria-selected={c.value === value}
          tabIndex={c.value === value ? 0 : -1}
          className="pel-seg__choice"
          onClick={() => onChange(c.value)}
          onKeyDown={(e) => {
            const moves: Record<string, number> = { ArrowLeft: current - 1, ArrowRight: current + 1, Home: 0, End: choices.length - 1 };
            if (e.key in moves) {
              e.preventDefault();
              choose(moves[e.key]);
            }
          }}
        >
          {c.icon}
          {c.label}
        </button>
      ))}
    </div>
  );
}

/** Initials of a name: "?" without words, two letters of one word, first and last initials otherwise. */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  if (words.length === 1) return [...words[0]].slice(0, 2).join('').toUpperCase();
  return ([...words[0]][0] + [...words[words.length - 1]][0]).toUpperCase();
}

const AVATAR_PX = { xs: 20, sm: 28, md: 36, lg: 44 } as const;

export function Avatar(props: { name: string; hue: number; size?: keyof typeof AVATAR_PX; photo?: string; ring?: boolean }) {
  const { name, hue, size = 'sm', photo, ring } = props;
  const px = AVATAR_PX[size];
  const style = photo
    ? { width: px, height: px }
    : {
        width: px,
        height: px,
        fontSize: Math.round(px * 0.4),
        background: `linear-gradient(150deg, hsl(${hue} 62% 48%), hsl(${(hue + 38) % 360} 58% 34%))`,
      };
  return (
    <span className={cx('pel-avatar', ring && 'pel-avatar--ring')} style={style} aria-hidden="true">
      {photo ? <img src={photo} alt="" /> : initials(name)}
    </span>
  );
}

export const PopoverRoot = PopoverPrimitive.Root;
export const PopoverTrigger = PopoverPrimitive.Trigger;

export function PopoverContent({ className, children, ...rest }: PopoverPrimitive.PopoverContentProps) {
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Content align="start" sideOffset={8} className={cx('pel-popover', className)} {...rest}>
        {children}
      </PopoverPrimitive.Content>
    </PopoverPrimitive.Portal>
  );
}

type HoverProps = {
  onPointerEnter?(event: PointerEvent<HTMLElement>): void;
  onPointerDown?(event: PointerEvent<HTMLElement>): void;
  onFocus?(event: FocusEvent<HTMLElement>): void;
};

/**
 * A label on hover or focus. Radix's tooltip mounts on the first pointer or focus that reaches
 * the child: a window draws dozens of these at its first paint, and each costs its provider,
 * root and popper until then. Arming redraws the child once; a focused child keeps the focus.
 */
export function Tooltip(props: { label: ReactNode; side?: 'top' | 'right' | 'bottom' | 'left'; delay?: number; children: ReactElement }) {
  const [armed, setArmed] = useState(false);
  const refocus = useRef(false);
  const pressing = useRef(false);
  const trigger = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (!armed || !refocus.current) return;
    refocus.current = false;
    // The focused child was replaced: focus its successor, unless the focus has gone on elsewhere.
    if (document.activeElement === document.body || document.activeElement === null) trigger.current?.focus();
  }, [armed]);
  if (props.label == null || props.label === '') return props.children;
  if (!armed) {
    const own = props.children.props as HoverProps;
    return cloneElement(props.children as ReactElement<HoverProps>, {
      // Redrawn at once, within the event: a press that follows must begin and end on the new child.
      onPointerEnter(event: PointerEvent<HTMLElement>) {
        own.onPointerEnter?.(event);
        flushSync(() => setArmed(true));
      },
      onPointerDown(event: PointerEvent<HTMLElement>) {
        own.onPointerDown?.(event);
        pressing.current = true;
        document.addEventListener('pointerup', () => (pressing.current = false), { once: true });
      },
      onFocus(event: FocusEvent<HTMLElement>) {
        own.onFocus?.(event);
        // A focus that comes with a press waits for the pointer (Radix shows nothing on it either).
        if (pressing.current) return;
        refocus.current = true;
        setArmed(true);
      },
    });
  }
  return (
    <TooltipPrimitive.Provider delayDuration={props.delay ?? 400}>
      <TooltipPrimitive.Root>
        <TooltipPrimitive.Trigger asChild ref={trigger}>
          {props.children}
        </TooltipPrimitive.Trigger>
        <TooltipPrimitive.Portal>
          <TooltipContent side={props.side ?? 'top'}>{props.label}</TooltipContent>
        </TooltipPrimitive.Portal>
      </TooltipPrimitive.Root>
    </TooltipPrimitive.Provider>
  );
}

export function TooltipContent({ className, ...rest }: TooltipPrimitive.TooltipContentProps) {
  return <TooltipPrimitive.Content sideOffset={6} className={cx('pel-tooltip', className)} {...rest} />;
}

export function Kbd({ children }: { children: ReactNode }) {
  return <kbd className="pel-kbd">{children}</kbd>;
}
