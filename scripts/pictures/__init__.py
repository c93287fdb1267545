"""The parts of scripts/draw-pictures. Start reading at catalogue.py."""
