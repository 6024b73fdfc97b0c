// The small marks of chips and cells, drawn as one SVG path each in the text's colour. A month
// draws over a hundred of them: a path costs little to paint, where a masked image or an image
// background had to be painted again for every mark.
const PATHS = {
  // the icon set's repeat, video and maximise drawings, each as a single path
  repeat: 'M17 2l4 4-4 4M3 11v-1a4 4 0 0 1 4-4h14M7 22l-4-4 4-4M21 13v1a4 4 0 0 1-4 4H3',
  meeting: 'M16 13l5.223 3.482a.5.5 0 0 0 .777-.416V7.87a.5.5 0 0 0-.752-.432L16 10.5M4 6h10a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2z',
  zoom: 'M15 3h6v6M21 3l-7 7M3 21l7-7M9 21H3v-6',
} as const;

/** A mark's markup, called as a function: a component per mark added over a hundred fibers to a month. */
export function calendarMark(kind: keyof typeof PATHS) {
  return (
    <svg className={`cal-mark cal-mark--${kind}`} viewBox="0 0 24 24" aria-hidden="true">
      <path d={PATHS[kind]} />
    </svg>
  );
}
