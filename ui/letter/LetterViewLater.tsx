// The letter view with its sanitiser and invitation reader is fetched the first time a
// letter opens in the main window, not at start.
import { lazy, Suspense, type ComponentProps } from 'react';

const LetterView = lazy(() => import('./LetterView').then((m) => ({ default: m.LetterView })));

export function LetterViewLater(props: ComponentProps<typeof LetterView>) {
  return (
    <Suspense fallback={null}>
      <LetterView {...props} />
    </Suspense>
  );
}
