// The letter view with its sanitiser and invitation reader is fetched the first time a
// letter opens in the main window, not at start.
import { lazy, Suspense, type ComponentProps } from 'react';
import { addShadowSprite } from '../theme/shadowSprites';

const LetterView = lazy(() =>
  import('./LetterView').then((m) => {
    // its stylesheet is in: the sheet's shadow can be drawn as a picture
    addShadowSprite('sheet');
    return { default: m.LetterView };
  }),
);

export function LetterViewLater(props: ComponentProps<typeof LetterView>) {
  return (
    <Suspense fallback={null}>
      <LetterView {...props} />
    </Suspense>
  );
}
