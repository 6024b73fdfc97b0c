// The app's tree drawn into the page's root: the program's entry and the paging probe draw the same.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Root } from './Root';
import { ThemeProvider } from '../theme/ThemeProvider';

export function drawApp(): void {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ThemeProvider>
        <Root />
      </ThemeProvider>
    </StrictMode>,
  );
}
