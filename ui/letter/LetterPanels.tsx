// The main window's floating letter panels: sized to the layer, cascaded, raised on press,
// dragged by the header inside the layer, closed with Escape, docked into the sheet.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { cascadePosition } from '../shared/geometry';
import { messagesWithIds } from '../model/messageIds';
import type { Message } from '../model/types';
import { useMail } from '../views/port';
import { LetterViewLater } from './LetterViewLater';
import { useLetter, useLetterApi } from './port';

type Size = { width: number; height: number };
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function panelSize(layer: Size): Size {
  return { width: clamp(layer.width - 24, 320, 660), height: clamp(layer.height - 24, 280, 660) };
}

function Panel({ message, index, z, at, layer }: { message: Message; index: number; z: number; at: { x: number; y: number } | null; layer: Size }) {
  const api = useLetterApi();
  const size = panelSize(layer);
  const [drag, setDrag] = useState<{ x: number; y: number } | null>(null);
  const start = at ?? cascadePosition(index, layer);
  const place = drag ?? start;

  useEffect(() => {
    if (!at) api.getState().moveWindow?.(message.id, start.x, start.y);
  }, [api, at, message.id, start.x, start.y]);

  const within = (x: number, y: number) => ({
    x: clamp(x, 0, Math.max(0, layer.width - size.width)),
    y: clamp(y, 0, Math.max(0, layer.height - size.height)),
  });

  const onHeaderPointerDown = (event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    const from = { x: event.clientX - place.x, y: event.clientY - place.y };
    let last = place;
    const move = (e: PointerEvent) => {
      last = within(e.clientX - from.x, e.clientY - from.y);
      setDrag(last);
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      api.getState().moveWindow?.(message.id, last.x, last.y);
      setDrag(null);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const close = () => api.getState().closeWindow?.(message.id);
  return (
    <div
      className="letter-panel"
      data-testid="letter-panel"
      data-panel={message.id}
      style={{ left: place.x, top: place.y, width: size.width, height: size.height, zIndex: 20 + z }}
      onPointerDownCapture={() => api.getState().focusWindow?.(message.id)}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          close();
        }
      }}
    >
      <LetterViewLater
        message={message}
        variant="window"
        onClose={close}
        onDock={() => api.getState().dockWindow?.(message.id)}
        onHeaderPointerDown={onHeaderPointerDown}
      />
    </div>
  );
}

export function LetterPanels() {
  const ref = useRef<HTMLDivElement>(null);
  const [layer, setLayer] = useState<Size>({ width: 0, height: 0 });
  const windows = useLetter((s) => s.letterWindows);
  const inPage = windows.some((w) => !w.native);
  // With no panel open the layer does not follow the messages: a page of older mail does not draw it again.
  const messages = useMail((s) => (inPage ? s.mailbox?.messages : undefined));

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setLayer({ width: el.clientWidth, height: el.clientHeight });
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, []);

  const byId = messagesWithIds(
    messages ?? [],
    windows.filter((w) => !w.native).map((w) => w.messageId),
  );
  const shown = windows.filter((w) => !w.native && byId.has(w.messageId));
  return (
    <div ref={ref} className="letter-layer" data-testid="letter-layer">
      {layer.width > 0 &&
        shown.map((w, index) => <Panel key={w.messageId} message={byId.get(w.messageId)!} index={index} z={w.z ?? 0} at={w.at ?? null} layer={layer} />)}
    </div>
  );
}
